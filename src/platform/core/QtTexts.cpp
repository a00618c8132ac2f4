#include "QtTexts.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTranslator>

namespace {
// The translation reads its texts in place from this library's resources: it must go before
// the library does.
QPointer<QTranslator> installed;

bool qtTextsTranslated()
{
    const char *cancel = "Cancel";
    return QCoreApplication::translate("QPlatformTheme", cancel) != QLatin1String(cancel);
}
} // namespace

bool installSpanishQtTexts()
{
    QCoreApplication *application = QCoreApplication::instance();
    if (!application || installed || qtTextsTranslated())
        return false;
    auto *translator = new QTranslator(application);
    if (!translator->load(QStringLiteral(":/vardel/translations/QtTexts_es.qm"))
        || !QCoreApplication::installTranslator(translator)) {
        delete translator;
        return false;
    }
    installed = translator;
    return true;
}

void removeSpanishQtTexts()
{
    if (!installed)
        return;
    QCoreApplication::removeTranslator(installed);
    delete installed.data();
}

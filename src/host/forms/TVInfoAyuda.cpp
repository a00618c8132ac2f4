/*
 * Makes labels act as links that start other programs. AsignarEventosMouseDown pairs labels with
 * program paths and installs this object as event filter on those whose program can run; the
 * others only get a tool tip with the reason. A left click then goes through eventFilter to
 * abrirPrograma, which resolves the path again, asks argumentos for the key of the current record
 * and starts the program. Maps keyed by label hold the path, the original look and the keys. A new
 * assignment first gives earlier labels their own look back.
 */
#include "TVInfoAyuda.h"

#include "DataSet.h"
#include "Exceptions.h"
#include "SuitePrograms.h"
#include "Ugnnorma.h"

#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QProcess>

namespace {

QString outsideTheFolder(const QString &path)
{
    return QStringLiteral("No se abre el programa \"%1\": no está en la carpeta de programas "
                          "configurada (%2).")
        .arg(path, gStDirProgramas.isEmpty() ? QStringLiteral("ninguna") : gStDirProgramas);
}

// Why the program of `path` cannot be started from the programs folder; empty when it can.
QString whyNotRunnable(const QString &path)
{
    // Tested first so that the message speaks of the missing setting and not of a program outside
    // the folder.
    if (gStDirProgramas.trimmed().isEmpty())
        return QStringLiteral("No se abre el programa \"%1\": no hay una carpeta de programas "
                              "configurada.")
            .arg(path);
    const QString program = programPath(path);
    if (program.isEmpty())
        return outsideTheFolder(path);
    const QFileInfo file(program);
    if (!file.exists())
        return QStringLiteral("El programa \"%1\" no está instalado: no existe %2.")
            .arg(path, program);
    // isFile is needed as well, because a directory can also count as executable.
    if (!file.isFile() || !file.isExecutable())
        return QStringLiteral(
            "El programa \"%1\" no está instalado: %2 no es un archivo ejecutable.")
            .arg(path, program);
    return {};
}

} // namespace

TVInfoAyuda::TVInfoAyuda(QWidget *parent)
    : QWidget(parent)
{
    // An explicit hide keeps this widget out of sight when its parent is shown.
    hide();
}

// Only labels in m_paths carry the filter. Their cursor, style and tool tip are not restored here.
TVInfoAyuda::~TVInfoAyuda()
{
    for (auto it = m_paths.cbegin(); it != m_paths.cend(); ++it)
        if (it.key())
            it.key()->removeEventFilter(this);
}

// Removing the path tells whether the label was a link; one that only got a reason has just its
// tool tip to give back. take also drops the saved original, so the next assignment records it
// anew. Keys set by CrearLlavesInformacion stay.
void TVInfoAyuda::unlink(QLabel *label)
{
    if (m_paths.remove(label)) {
        label->removeEventFilter(this);
        label->unsetCursor();
        label->setStyleSheet(m_plainStyle.take(label));
    }
    label->setToolTip(m_plainToolTip.take(label));
}

void TVInfoAyuda::AsignarEventosMouseDown(
    const QList<QLabel *> &labels, int lastIndex, const QVariantList &paths)
{
    // keys() returns a separate list, so unlink can remove entries from the map during the loop.
    for (QLabel *label : m_plainToolTip.keys())
        unlink(label);
    // lastIndex is inclusive and cut to the labels there are: 4 with three labels gives 2. A
    // negative one assigns nothing.
    const int last = qMin(lastIndex, int(labels.size()) - 1);
    for (int i = 0; i <= last; ++i) {
        QLabel *label = labels.at(i);
        if (!label || i >= paths.size())
            continue;
        const QString path = paths.at(i).toString().trimmed();
        if (path.isEmpty())
            continue;
        // Saved only once: if a label is listed twice, the second pass would otherwise store the
        // tip set here as the original. The style sheet below is guarded for the same reason.
        if (!m_plainToolTip.contains(label))
            m_plainToolTip.insert(label, label->toolTip());
        // One connection per label, kept across assignments so that they do not pile up. When the
        // signal arrives the label is already being destroyed, so the pointer serves only as a
        // key. Dropping the entries keeps unlink from touching a dead label.
        if (!m_watched.contains(label))
            m_watched.insert(label, connect(label, &QObject::destroyed, this, [this, label] {
                m_paths.remove(label);
                m_plainStyle.remove(label);
                m_plainToolTip.remove(label);
                m_keys.remove(label);
                m_watched.remove(label);
            }));
        // Only a program the programs folder holds, ready to run, is offered; a click on any
        // other would only fail.
        if (const QString missing = whyNotRunnable(path); !missing.isEmpty()) {
            label->setToolTip(missing);
            continue;
        }
        if (!m_paths.contains(label))
            m_plainStyle.insert(label, label->styleSheet());
        m_paths.insert(label, path);
        label->installEventFilter(this);
        label->setCursor(Qt::PointingHandCursor);
        label->setStyleSheet(QStringLiteral("color: #0b3d91; text-decoration: underline;"));
        label->setToolTip(QStringLiteral("Abrir %1").arg(path));
    }
}

// key is the name the started program receives and secondKey the field its value is read from;
// with an empty secondKey, key serves as both. A second call for a label replaces the first.
void TVInfoAyuda::CrearLlavesInformacion(
    const QString &key, const QString &secondKey, QLabel *label)
{
    if (label)
        m_keys.insert(label, { key.trimmed(), secondKey.trimmed() });
}

QString TVInfoAyuda::programa(const QLabel *label) const
{
    return m_paths.value(const_cast<QLabel *>(label));
}

// Gives one name=value argument: keys CLIENTE and COD_CLI with a field holding " 42 " give
// CLIENTE=42. A label without keys of its own takes the DataField property of its buddy for both
// names.
QStringList TVInfoAyuda::argumentos(const QLabel *label) const
{
    QString keyName;
    QString sourceField;
    if (m_keys.contains(label)) {
        const Keys &keys = m_keys[label];
        keyName = keys.key;
        sourceField = keys.secondKey.isEmpty() ? keys.key : keys.secondKey;
    } else if (const QWidget *buddy = label->buddy()) {
        keyName = sourceField = buddy->property("DataField").toString();
    }
    // With no key name or no current record the list is empty, and the program is started without
    // arguments.
    if (keyName.isEmpty() || !m_dataSet || !m_dataSet->isActive() || m_dataSet->isEmpty())
        return {};
    const Field *field = m_dataSet->findField(sourceField);
    if (!field)
        throw Exception(QStringLiteral("El campo \"%1\" no existe en %2.")
                            .arg(sourceField, m_dataSet->objectName()));
    return { keyName + u'=' + field->asString().trimmed() };
}

void TVInfoAyuda::abrirPrograma(QLabel *label)
{
    const QString path = programa(label);
    if (path.isEmpty())
        return;
    // Resolved again at each click, because the programs folder is a global setting that may
    // differ from when the link was made.
    const QString program = programPath(path);
    if (program.isEmpty())
        throw Exception(outsideTheFolder(path));
    // Worked out before the process is set up, so a missing field raises its error with nothing
    // started.
    const QStringList arguments = argumentos(label);
    QProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(programEnvironment());
    // A detached program lives on after the local QProcess and this application are gone.
    if (!process.startDetached())
        throw Exception(QStringLiteral("No se pudo abrir el programa \"%1\": %2")
                            .arg(program, process.errorString()));
}

bool TVInfoAyuda::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::MouseButtonPress) {
        auto *label = qobject_cast<QLabel *>(watched);
        if (label && m_paths.contains(label)
            && static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton) {
            // abrirPrograma reports failures by throwing, and Qt does not support exceptions that
            // leave an event handler, so the call goes through guard.
            guard([&] { abrirPrograma(label); });
            // Consumes the press, so the label itself does not see it; other buttons and other
            // events pass through.
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

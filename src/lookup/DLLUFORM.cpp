#include "DLLUFORM.h"

#include "Ugnnorma.h"
#include "ui_DLLUFORM.h"

TCaptura *Captura = nullptr;

TCaptura::TCaptura(QObject *owner)
    : QDialog(qobject_cast<QWidget *>(owner))
    , m_ui(std::make_unique<Ui::TCaptura>())
{
    if (auto *application = qobject_cast<HostApplication *>(owner))
        application->own(this);
    m_ui->setupUi(this);
    // A dialog border with a title but no border icons.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);
}

TCaptura::~TCaptura() = default;

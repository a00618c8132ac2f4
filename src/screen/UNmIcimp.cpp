#include "UNmIcimp.h"

#include "DNmIcimp.h"
#include "Ugnnorma.h"
#include "ui_UNmIcimp.h"

TFrmNmIcimp *FrmNmIcimp = nullptr;

TFrmNmIcimp::TFrmNmIcimp(QObject *owner)
    : TfrmFormaMaestro(owner)
    , m_ui(std::make_unique<Ui::TFrmNmIcimp>())
{
    m_ui->setupUi(this);
    FormCreate(this);
}

TFrmNmIcimp::~TFrmNmIcimp() = default;

QString TFrmNmIcimp::CodiUsua() const
{
    return gStCodiUsua;
}

QString TFrmNmIcimp::NombProg() const
{
    return gStNombProg;
}

void TFrmNmIcimp::FormCreate(QObject *sender)
{
    gStNombProg = QStringLiteral("VNmIcimp");
    TfrmFormaMaestro::FormCreate(sender);
    gStTipoConc = QStringLiteral("C");
}

#include "RNmIcimp.h"

TRptNmIcimp *RptNmIcimp = nullptr;

TRptNmIcimp::TRptNmIcimp(QObject *owner)
    : TFrmFormaReporte50(owner)
{
    setObjectName(QStringLiteral("RptNmIcimp"));
}

TRptNmIcimp::~TRptNmIcimp() = default;

#include "DReporte.h"

TDtmReporte *DtmReporte = nullptr;

TDtmReporte::TDtmReporte(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("DtmReporte"));
}

TDtmReporte::~TDtmReporte() = default;

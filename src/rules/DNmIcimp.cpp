#include "DNmIcimp.h"

QString gStTipoConc;
TDtmNmIcimp *DtmNmIcimp = nullptr;

TDtmNmIcimp::TDtmNmIcimp(QObject *owner)
    : QObject(owner)
{
    setObjectName(QStringLiteral("DtmNmIcimp"));
}

TDtmNmIcimp::~TDtmNmIcimp() = default;

#pragma once

#include "UGNREP50.h"

// The banded listing of the imputation rules.
class TRptNmIcimp : public TFrmFormaReporte50 {
    Q_OBJECT
public:
    explicit TRptNmIcimp(QObject *owner = nullptr);
    ~TRptNmIcimp() override;
};

// Set while the listing form exists (see the module's load and unload entry points).
extern TRptNmIcimp *RptNmIcimp;

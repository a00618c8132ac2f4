#pragma once

#include "UGNREP50.h"

#include <memory>

class DataSet;

// The banded listing of the imputation rules: the base listing whose detail walks the main
// dataset "QryNmIcimp" (the record-rules data module's, linked at creation when that module
// exists) and prints each rule's codes and names. Created with the title
// "NOMINA - Imputación Contable" and the description "Definición de Imputación Contable".
class TRptNmIcimp : public TFrmFormaReporte50 {
    Q_OBJECT
public:
    explicit TRptNmIcimp(QObject *owner = nullptr);
    ~TRptNmIcimp() override;

    // Links "QryNmIcimp" to `rules` (null: the listing has no rows).
    void setRulesDataSet(DataSet *rules);

protected:
    void FormCreate(QObject *sender) override;
    void completeLayout() override;

private:
    void buildDetail();

    std::unique_ptr<DataSetReportSource> m_rulesLink;
};

// Set while the listing form exists (see the module's load and unload entry points).
extern TRptNmIcimp *RptNmIcimp;

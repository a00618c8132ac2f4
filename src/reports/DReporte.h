#pragma once

#include <QObject>

// The report data module: the printed listing of the rules under the company header.
class TDtmReporte : public QObject {
    Q_OBJECT
public:
    explicit TDtmReporte(QObject *owner = nullptr);
    ~TDtmReporte() override;
};

// Set while the data module exists (see the module's load and unload entry points).
extern TDtmReporte *DtmReporte;

#pragma once

#include <QObject>
#include <QString>

// The record-rules data module: the imputation-rule record, its datasets and the rules that
// act on the main dataset's events.
class TDtmNmIcimp : public QObject {
    Q_OBJECT
public:
    explicit TDtmNmIcimp(QObject *owner = nullptr);
    ~TDtmNmIcimp() override;
};

// The item-type letter of the active tab: "C", "A", "P", "O", or empty before the form sets it.
extern QString gStTipoConc;

// Set while the data module exists (see the module's load and unload entry points).
extern TDtmNmIcimp *DtmNmIcimp;

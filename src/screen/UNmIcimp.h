#pragma once

#include "FormaMaestro.h"

#include <QString>

#include <memory>

namespace Ui {
class TFrmNmIcimp;
}

// The maintenance screen of the accounting-imputation rules (table NM_ICIMP): the one window of
// the module, embedded by the host. Caption, help context and client size (715 x 491) come from
// its stored layout.
class TFrmNmIcimp final : public TfrmFormaMaestro {
    Q_OBJECT
public:
    // Builds the form from its stored layout, then runs its creation handler.
    explicit TFrmNmIcimp(QObject *owner = nullptr);
    ~TFrmNmIcimp() override;

    // The logged-in user's code, as the host holds it now.
    QString CodiUsua() const;
    // The program name the form gave the host at creation ("VNmIcimp").
    QString NombProg() const;

protected:
    void FormCreate(QObject *sender) override;

private:
    std::unique_ptr<Ui::TFrmNmIcimp> m_ui;
};

// Set while the form exists (see the module's load and unload entry points).
extern TFrmNmIcimp *FrmNmIcimp;

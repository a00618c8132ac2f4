#pragma once

#include <QDialog>

#include <memory>

namespace Ui {
class TCaptura;
}

// The module's generic lookup dialog: a modal dialog without border icons, client area
// 721 x 409, whose caption each launch replaces.
class TCaptura : public QDialog {
    Q_OBJECT
public:
    // `owner` frees the dialog: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TCaptura(QObject *owner = nullptr);
    ~TCaptura() override;

private:
    std::unique_ptr<Ui::TCaptura> m_ui;
};

// Set while the dialog exists (see the module's load and unload entry points).
extern TCaptura *Captura;

#pragma once

#include <QChar>
#include <QWidget>

// The suite's base maintenance form. A module's form derives from it, is created owned by the
// host's application object and is embedded by the host, which resizes it through
// CambiarTamano and CambiarAltura.
//
// Creation follows the original two-step order: the constructor builds the form and then runs
// its creation handler FormCreate, which a derived form overrides and which calls the base's
// FormCreate itself. Since a C++ constructor cannot reach an override, the most derived form's
// constructor calls FormCreate(this) as its last step. An exception raised by FormCreate leaves
// the constructor, so whoever creates the form sees the failure.
class TfrmFormaMaestro : public QWidget {
    Q_OBJECT
    Q_PROPERTY(int helpContext READ helpContext WRITE setHelpContext)
public:
    // `owner` frees the form: the host's application object (which then owns it), a widget
    // (which becomes its parent), or none.
    explicit TfrmFormaMaestro(QObject *owner = nullptr);
    ~TfrmFormaMaestro() override;

    // The help topic of the form; 0 means none.
    int helpContext() const { return m_helpContext; }
    void setHelpContext(int helpContext) { m_helpContext = helpContext; }

    // The embedded form takes the new size, in pixels, width first.
    virtual void CambiarTamano(int width, int height);
    // The embedded form takes the new height, in pixels, and keeps its width.
    virtual void CambiarAltura(int height);

protected:
    // Base set-up at creation; the login globals are set by then.
    virtual void FormCreate(QObject *sender);
    // Key handling of the form: receives each typed character before the focused control.
    // Setting `key` to a null character swallows it.
    virtual void FormKeyPress(QObject *sender, QChar &key);

    void keyPressEvent(QKeyEvent *event) override;

private:
    int m_helpContext = 0;
};

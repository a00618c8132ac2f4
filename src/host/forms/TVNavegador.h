#pragma once

#include <QFlags>
#include <QKeySequence>
#include <QPointer>
#include <QStringList>
#include <QWidget>

#include <functional>

class QAction;
class QToolButton;
class TDataSource;

// The suite's navigator: buttons that move through, insert, delete, edit, post, cancel and
// refresh the records of a data source's dataset.
//
// Post first has the controls hand over what they still hold (TDataSource::updateRecord: a grid
// cell being typed), and stops where one holds a text its field refused; then it applies the
// change to the provider at once (DataSet::postAndApply). A record someone else changed or
// removed meanwhile (ERowChanged) is dropped and shown as it is now, with a message that says
// so. Any other refusal of the record rules, the provider or the database (a duplicate key) is
// shown with its message and the record stays in edit or insert mode with what the user typed.
// Delete asks first ("¿Eliminar el registro?") through the confirmation, a message box unless
// another was set, and applies the deletion at once; when the provider refuses it the rows are read
// again, so the record shows as the database holds it.
//
// Hints: one per button in button order; an entry missing or empty takes the button's own. A
// button's tooltip names its keys after the hint: Ins or Ctrl+N inserts, F2 edits, Ctrl+S or
// Ctrl+Enter posts, Ctrl+Del deletes, F5 refreshes (reading the rows again on the same record,
// by its key: DataSet::refresh). The keys work anywhere in the navigator's
// window while the button is visible and enabled, and do what its click does.
class TVNavegador : public QWidget {
    Q_OBJECT
public:
    enum Button {
        First = 0x1,
        Prior = 0x2,
        Next = 0x4,
        Last = 0x8,
        Insert = 0x10,
        Delete = 0x20,
        Edit = 0x40,
        Post = 0x80,
        Cancel = 0x100,
        Refresh = 0x200,
    };
    Q_DECLARE_FLAGS(Buttons, Button)
    Q_FLAG(Buttons)

private:
    Q_PROPERTY(Buttons VisibleButtons READ visibleButtons WRITE setVisibleButtons)
    Q_PROPERTY(QStringList Hints READ hints WRITE setHints)
    Q_PROPERTY(bool Flat READ isFlat WRITE setFlat)
    Q_PROPERTY(bool ConfirmDelete READ confirmDelete WRITE setConfirmDelete)

public:
    // Asked before a delete with the question; true goes ahead.
    using Confirmation = std::function<bool(const QString &question)>;

    explicit TVNavegador(QWidget *parent = nullptr);
    ~TVNavegador() override;

    TDataSource *dataSource() const;
    void setDataSource(TDataSource *dataSource);

    Buttons visibleButtons() const { return m_visible; } // default: all
    void setVisibleButtons(Buttons buttons);
    QStringList hints() const { return m_hints; }
    void setHints(const QStringList &hints);
    bool isFlat() const { return m_flat; } // default false
    void setFlat(bool flat);
    bool confirmDelete() const { return m_confirmDelete; } // default true
    void setConfirmDelete(bool confirm) { m_confirmDelete = confirm; }
    void setConfirmation(Confirmation confirmation);
    // Read only: the buttons that change records (insert, delete, edit, post, cancel) stay
    // disabled, and their keys with them; moving and refreshing work as before. Default false.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly);

    QToolButton *button(Button which) const;
    static QString defaultHint(Button which);
    // The keys that click the button; none for the moving buttons and Cancel.
    QList<QKeySequence> keys(Button which) const;

    // What a click on the button does; errors propagate. clicked() carries a click's errors to
    // the application's error display instead.
    void btnClick(Button which);

signals:
    void clicked(TVNavegador::Button which);

private:
    void updateButtons();
    void applyHints();
    void updateKeys();
    void refresh();

    QPointer<TDataSource> m_dataSource;
    QList<QMetaObject::Connection> m_connections;
    QList<QToolButton *> m_buttons;
    QList<QAction *> m_keys; // in button order
    Buttons m_visible;
    QStringList m_hints;
    bool m_flat = false;
    bool m_confirmDelete = true;
    bool m_readOnly = false;
    Confirmation m_confirmation;
};

Q_DECLARE_OPERATORS_FOR_FLAGS(TVNavegador::Buttons)

#pragma once

#include <QComboBox>
#include <QStringList>

// A combo box whose items stand for codes: Codigos holds one code per item, in item order.
// The selected code is the code of the current item; empty when no item is selected or the
// item has no code (Codigos shorter than the items).
class TVsCmbCodigo : public QComboBox {
    Q_OBJECT
    Q_PROPERTY(QStringList Codigos READ codigos WRITE setCodigos)
    Q_PROPERTY(QString Codigo READ codigo WRITE setCodigo)
public:
    explicit TVsCmbCodigo(QWidget *parent = nullptr);

    QStringList codigos() const { return m_codigos; }
    void setCodigos(const QStringList &codes);

    // Adds an item with its code at the end of both lists.
    void addCodigo(const QString &text, const QString &code);
    // Empties the items and the codes.
    void clearCodigos();

    QString codigo() const;
    // Selects the first item whose code is `code`; no item when none has it.
    void setCodigo(const QString &code);
    int indexOfCodigo(const QString &code) const;

private:
    QStringList m_codigos;
};

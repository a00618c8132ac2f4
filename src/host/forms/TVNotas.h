#pragma once

#include <QDateTime>
#include <QPointer>
#include <QToolButton>

#include "DataSet.h"
#include "SDCOMConnection.h"

// One note a user left on a field of a record.
struct Nota {
    QString usuario;
    QDateTime hora;
    QString texto;
};

// The notes button beside a field. Notes belong to a form (Forma), a field (Campo) and the
// value that field holds in the current record of DataSet; the click shows the notes kept for
// them, oldest first, and lets the user add one, stamped with the user code (CodiUsua) and the
// time. Notes are kept by the application server in table GN_NOTAS, reached through provider
// "DtsPGeneral" of the remote connection: the one set, else the owning form's "DCOMCnction".
//
// Without a Campo (the form's own button) the notes belong to the whole current record: they
// are kept under the field name "*" and the values of the dataset's key fields
// (provider flag InKey), in field order, joined as comma text.
//
// By default the button is flat with the hint "Notas Vardel".
class TVNotas : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QString TituloForma READ tituloForma WRITE setTituloForma)
    Q_PROPERTY(QString Forma READ forma WRITE setForma)
    Q_PROPERTY(QString Campo READ campo WRITE setCampo)
    Q_PROPERTY(QString CodiUsua READ codiUsua WRITE setCodiUsua)
    Q_PROPERTY(bool Flat READ isFlat WRITE setFlat)
public:
    explicit TVNotas(QWidget *parent = nullptr);
    ~TVNotas() override;

    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }
    // The caption of the notes window.
    QString tituloForma() const { return m_tituloForma; }
    void setTituloForma(const QString &title) { m_tituloForma = title; }
    QString forma() const { return m_forma; }
    void setForma(const QString &form) { m_forma = form; }
    QString campo() const { return m_campo; }
    void setCampo(const QString &field) { m_campo = field; }
    QString codiUsua() const { return m_codiUsua; }
    void setCodiUsua(const QString &userCode) { m_codiUsua = userCode; }
    bool isFlat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }
    // Read only: the notes window shows the notes but takes no new one, and agregarNota()
    // raises. Default false.
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }

    SDCOMConnection *remoteServer() const;
    void setRemoteServer(SDCOMConnection *connection) { m_remoteServer = connection; }

    // The value of Campo in the current record, as text, or the record's key values without a
    // Campo; raises when there is no record or the value is empty.
    QString llave() const;
    // The notes of the current record's value, oldest first.
    QList<Nota> notas() const;
    // Stores a note on the current record's value; raises when it cannot be stored.
    void agregarNota(const QString &texto);

    // Opens the notes window (modal); errors propagate. The click does the same, errors shown.
    void Execute();

signals:
    // The notes window is up: lets a caller (or a test) see it before the user closes it.
    void notesDialogShown(QDialog *dialog);

private:
    bool isForWholeRecord() const;
    // The fields that identify a record of DataSet.
    QList<const Field *> keyFields() const;
    // The field name the notes are kept under: Campo, or "*" for the whole record.
    QString noteField() const;
    // What the notes window says they belong to.
    QString heading(const QString &key) const;

    QPointer<DataSet> m_dataSet;
    bool m_readOnly = false;
    QPointer<SDCOMConnection> m_remoteServer;
    QString m_tituloForma;
    QString m_forma;
    QString m_campo;
    QString m_codiUsua;
};

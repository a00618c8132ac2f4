#pragma once

#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include "DataSet.h"
#include "SDCOMConnection.h"

// The lookup button beside a coded field. It carries a lookup definition (the statement
// lines, the result columns to take in Variables, the fields that receive them in Destino,
// the caption Titulo and column titles Titulos, the target DataSet) and receives the accepted
// row: one value per variable in Valores, the LookUpField column's value in valorLookUp. What
// a click does is up to whoever handles clicked().
//
// The remote connection, through which the lookup's statement reaches the application server,
// is the one set with setRemoteServer(); until one is set it is the owning form's
// "DCOMCnction" (the SDCOMConnection of that name among the children of the nearest ancestor
// that has one), so buttons placed on a form need no setting.
//
// By default the button is flat, shows a magnifier and the hint "Lupa".
class TVPField : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QStringList Variables READ variables WRITE setVariables)
    Q_PROPERTY(QStringList Destino READ destino WRITE setDestino)
    Q_PROPERTY(QString Titulo READ titulo WRITE setTitulo)
    Q_PROPERTY(QStringList Titulos READ titulos WRITE setTitulos)
    Q_PROPERTY(QString DataBaseName READ dataBaseName WRITE setDataBaseName)
    Q_PROPERTY(QString LookUpField READ lookUpField WRITE setLookUpField)
    Q_PROPERTY(QStringList SQL READ sql WRITE setSql)
    Q_PROPERTY(QStringList Valores READ valores WRITE setValores)
    Q_PROPERTY(QString ValorLookUp READ valorLookUp WRITE setValorLookUp)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(bool Flat READ isFlat WRITE setFlat)
public:
    explicit TVPField(QWidget *parent = nullptr);

    QStringList variables() const { return m_variables; }
    void setVariables(const QStringList &lines) { m_variables = lines; }
    QStringList destino() const { return m_destino; }
    void setDestino(const QStringList &lines) { m_destino = lines; }
    QString titulo() const { return m_titulo; }
    void setTitulo(const QString &caption) { m_titulo = caption; }
    QStringList titulos() const { return m_titulos; }
    void setTitulos(const QStringList &lines) { m_titulos = lines; }
    // Kept for the stored forms; plays no part in a lookup.
    QString dataBaseName() const { return m_dataBaseName; }
    void setDataBaseName(const QString &name) { m_dataBaseName = name; }
    QString lookUpField() const { return m_lookUpField; }
    void setLookUpField(const QString &field) { m_lookUpField = field; }

    // The statement lines; the form fills them before each lookup.
    QStringList sql() const { return m_sql; }
    QStringList &sqlLines() { return m_sql; }
    void setSql(const QStringList &lines) { m_sql = lines; }
    // The accepted row's values, one per variable line.
    QStringList valores() const { return m_valores; }
    QStringList &valoresLines() { return m_valores; }
    void setValores(const QStringList &values) { m_valores = values; }
    // The value of the LookUpField column in the accepted row.
    QString valorLookUp() const { return m_valorLookUp; }
    void setValorLookUp(const QString &value) { m_valorLookUp = value; }

    // The dataset whose current record receives the values; may be null.
    DataSet *dataSet() const { return m_dataSet; }
    void setDataSet(DataSet *dataSet) { m_dataSet = dataSet; }

    // The connection set, else the owning form's (see above); null when neither exists.
    SDCOMConnection *remoteServer() const;
    void setRemoteServer(SDCOMConnection *connection) { m_remoteServer = connection; }

    // 0 (the default): the lookup runs its statement as soon as it shows; otherwise it opens
    // with the query-by-example criteria.
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }

    bool isFlat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }

private:
    QStringList m_variables;
    QStringList m_destino;
    QString m_titulo;
    QStringList m_titulos;
    QString m_dataBaseName;
    QString m_lookUpField;
    QStringList m_sql;
    QStringList m_valores;
    QString m_valorLookUp;
    QPointer<DataSet> m_dataSet;
    QPointer<SDCOMConnection> m_remoteServer;
    int m_tag = 0;
};

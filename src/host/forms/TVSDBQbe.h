#pragma once

#include "QbeClause.h"

#include <QPointer>
#include <QStringList>
#include <QToolButton>

#include "DataSet.h"
class QbeCriteriaDialog;

// The query-by-example button. Bound to a dataset (SetDataset), it keeps the dataset's
// statement as it was when bound or last initialised (Inicializar) and reruns it with a clause
// added (Vquery). Its click opens the criteria entry over the dataset's data fields, less
// those in ExcluirCampos, and runs what the user composed: field names come only from the
// dataset's fields and typed values reach the statement only as parameters :QBE_1, :QBE_2...
//
// Tag: 0 when the statement has no WHERE of its own (criteria start with " WHERE "), otherwise
// criteria are joined with " AND ". SQLUpperCase: text criteria compare without regard to
// letter case. FormatoFecha and UsarFormatoFecha: when on, dates in the criteria are typed in
// FormatoFecha (for instance "dd/MM/yyyy"); off, as "dd/MM/yyyy". PermiteFiltro: the dataset's
// own filter keeps applying to the rows a query brings (default true); off, a query switches it
// off. Refrescar: a query reopens the dataset even when the statement did not change (default
// true); off, an unchanged statement of an open dataset is not sent again.
class TVSDBQbe : public QToolButton {
    Q_OBJECT
    Q_PROPERTY(QStringList ExcluirCampos READ excluirCampos WRITE setExcluirCampos)
    Q_PROPERTY(bool PermiteFiltro READ permiteFiltro WRITE setPermiteFiltro)
    Q_PROPERTY(bool Refrescar READ refrescar WRITE setRefrescar)
    Q_PROPERTY(bool SQLUpperCase READ sqlUpperCase WRITE setSqlUpperCase)
    Q_PROPERTY(QString FormatoFecha READ formatoFecha WRITE setFormatoFecha)
    Q_PROPERTY(bool UsarFormatoFecha READ usarFormatoFecha WRITE setUsarFormatoFecha)
    Q_PROPERTY(int Tag READ tag WRITE setTag)
    Q_PROPERTY(bool Flat READ isFlat WRITE setFlat)
    Q_PROPERTY(QString Caption READ text WRITE setCaption)
public:
    explicit TVSDBQbe(QWidget *parent = nullptr);
    ~TVSDBQbe() override;

    DataSet *dataSet() const { return m_dataSet; }
    // Binds `dataSet` and takes its current statement as the one criteria are added to.
    void SetDataset(DataSet *dataSet);
    // Takes the dataset's current statement again and forgets the last criteria; `abrir`
    // runs the statement whole at once.
    void Inicializar(bool abrir);
    // The statement the criteria are added to.
    QString baseStatement() const { return m_baseStatement; }

    // Reruns the statement with `clause` appended and reopens the dataset; an empty clause runs
    // it whole. The clause is the caller's text: never put a user's input into it.
    void Vquery(const QString &clause);
    // The same with a composed clause, its values bound as parameters.
    void Vquery(const QbeClause &clause);

    // The fields the criteria entry offers, in field order.
    QList<QbeField> queryFields() const;
    QbeOptions queryOptions() const;

    // Opens the criteria entry (modal) and runs what the user accepted; errors propagate.
    // The click does the same with errors shown.
    void Execute();

    QStringList excluirCampos() const { return m_excluirCampos; }
    void setExcluirCampos(const QStringList &fields) { m_excluirCampos = fields; }
    bool permiteFiltro() const { return m_permiteFiltro; }
    void setPermiteFiltro(bool allow) { m_permiteFiltro = allow; }
    bool refrescar() const { return m_refrescar; }
    void setRefrescar(bool refresh) { m_refrescar = refresh; }
    bool sqlUpperCase() const { return m_sqlUpperCase; }
    void setSqlUpperCase(bool upperCase) { m_sqlUpperCase = upperCase; }
    QString formatoFecha() const { return m_formatoFecha; }
    void setFormatoFecha(const QString &format) { m_formatoFecha = format; }
    bool usarFormatoFecha() const { return m_usarFormatoFecha; }
    void setUsarFormatoFecha(bool use) { m_usarFormatoFecha = use; }
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool isFlat() const { return autoRaise(); }
    void setFlat(bool flat) { setAutoRaise(flat); }
    void setCaption(const QString &caption);

signals:
    // The criteria entry is up: lets a caller (or a test) see it before the user answers.
    void criteriaDialogShown(QbeCriteriaDialog *dialog);

private:
    void run(const QString &statement, const QList<ParamValue> &values);

    QPointer<DataSet> m_dataSet;
    QString m_baseStatement;
    QStringList m_excluirCampos;
    bool m_permiteFiltro = true;
    bool m_refrescar = true;
    bool m_sqlUpperCase = false;
    QString m_formatoFecha;
    bool m_usarFormatoFecha = false;
    int m_tag = 0;
    QList<QbeCriterion> m_lastCriteria;
};

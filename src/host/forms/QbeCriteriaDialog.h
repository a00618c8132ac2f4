#pragma once

#include "QbeClause.h"

#include <QDialog>

class QLabel;
class QTableWidget;

// The criteria entry of query by example: one line per field with an operator and a value.
// Accepting composes the clause (buildQbeClause); a value that does not fit its field keeps
// the dialog open with the reason shown in it.
class QbeCriteriaDialog : public QDialog {
    Q_OBJECT
public:
    QbeCriteriaDialog(
        const QList<QbeField> &fields, const QbeOptions &options, QWidget *parent = nullptr);

    // The line of `fieldName` (case-insensitive) takes `op` and `value`; false when no line
    // has that field.
    bool setCriterion(const QString &fieldName, QbeOperator op, const QString &value);
    QList<QbeCriterion> criteria() const;
    void clearCriteria();

    // Valid once the dialog was accepted.
    const QbeClause &clause() const { return m_clause; }
    // The message of the last refused attempt; empty when none.
    QString errorText() const;

    void accept() override;

private:
    QList<QbeField> m_fields;
    QbeOptions m_options;
    QbeClause m_clause;
    QTableWidget *m_table;
    QLabel *m_error;
};

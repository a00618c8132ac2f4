#pragma once

#include "RuleHistory.h"

#include <QDialog>
#include <QList>

#include <functional>
#include <optional>

class DataProvider;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The history of the rules in a grid of time, user, operation, field, old and new value (codes
// with their masters' names): one rule's, or the company's through filters (dates, user, item
// type, field). From the company's grid "Ver la regla" (or a double click) shows the history of
// the chosen row's rule, a deleted rule's too. "Restaurar esta versión" asks first, then hands the
// rule as it stood after the chosen row to the screen, which writes it back as a post; the
// dialog says what it restored and closes once the post is accepted, and stays, with the
// screen's refusal shown, when it is not. The grid holds the
// newest shownRows rows at most, LblFilas saying how many there are in all when there are more;
// "Exportar CSV..." writes every row of the history shown (the rule's, or the company's the
// filters let through), read a page at a time, as the shell's history command writes them.
//
// Components under their names: LblHistorial, PnlFiltros (ChkDesde, DteDesde, ChkHasta,
// DteHasta, EdtUsuario, CmbTipo, CmbCampo, BtnConsultar), GrdHistorial, LblFilas, BtnVerRegla,
// BtnRestaurar, BtnExportarCsv, BtnCerrar; the file dialog DlgExportarCsv and the message boxes
// MsgRestaurar and MsgRestaurado. Times read as the screen shows them (dd/MM/yyyy HH:mm:ss).
class RuleHistoryDialog : public QDialog {
    Q_OBJECT
public:
    // Writes `version` back; `current` is the key the rule holds now, nullopt when it was
    // deleted (the version is then created again). Raises the post's refusal.
    using Restore
        = std::function<void(const RuleVersion &version, const std::optional<HistoryKey> &current)>;

    // `provider` runs the history's statements; not owned. Without `restore` (a role that may
    // not write the rules) BtnRestaurar is disabled.
    RuleHistoryDialog(
        DataProvider *provider, int company, Restore restore, QWidget *parent = nullptr);

    // Shows the history of the rule of `key` (the life of the rule row `entry` belongs to, when
    // given), or the company's through the filters. Raise what reading raises.
    void showRule(const HistoryKey &key, std::optional<qint64> entry = std::nullopt);
    void showCompany();

    // Runs the dialog through ModalDialogs.
    int run();

    // The most rows the grid holds: a long history shows its newest.
    static constexpr int shownRows = 1000;

    QList<HistoryEntry> shownEntries() const { return m_entries; }
    // How many rows the history shown has in all, those beyond shownRows too.
    qint64 totalEntries() const { return m_total; }
    bool isShowingRule() const { return m_rule.has_value(); }
    // Makes the row of entry `sequence` the chosen one; false when the grid shows none.
    bool chooseEntry(qint64 sequence);

    // The rule of the chosen row as it stood after that row's write, and the key it holds now.
    // Raises when no row is chosen.
    void restoreChosen();
    // "Restaurar esta versión": asks first (MsgRestaurar, "¿Restaurar la regla ... a su versión
    // del ...?"), restores on Sí and says so (MsgRestaurado). False when the user said No.
    bool askAndRestore();
    // Writes every row of the history shown to `fileName`. Raises on failure, leaving the file
    // as it was.
    void exportCsv(const QString &fileName);

private:
    void fillGrid();
    // Reads every row of the history shown, oldest first.
    void readShown(const RuleHistory::Sink &sink);
    void showChosenRule();
    void askAndExportCsv();
    const HistoryEntry *chosenEntry() const;

    RuleHistory m_history;
    int m_company;
    Restore m_restore;
    std::optional<HistoryKey> m_rule;
    std::optional<qint64> m_ruleEntry; // the row whose rule's life is shown
    HistoryFilter m_filter; // the company's rows shown
    QList<HistoryEntry> m_entries;
    qint64 m_total = 0;
    QLabel *m_title;
    QWidget *m_filters; // the company's filters, with their captions
    QLabel *m_rows;
    QCheckBox *m_useSince;
    QDateEdit *m_since;
    QCheckBox *m_useUntil;
    QDateEdit *m_until;
    QLineEdit *m_user;
    QComboBox *m_itemType;
    QComboBox *m_field;
    QPushButton *m_query;
    QTableWidget *m_grid;
    QPushButton *m_showRule;
    QPushButton *m_restoreButton;
};

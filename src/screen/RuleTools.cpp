/*
 * Builds the tools menu and runs each item's work against the screen, which it reaches through
 * m_host alone. Each handler builds its dialog on the stack, runs it modally and ends with it, so
 * no dialog outlives its action. Handlers that may move the current row or read the rules again
 * first call leaveTypedWork() and give up when it returns false; the simulation, the export and
 * the rules at a date leave the screen's data set alone and skip that step. Import and copy end in
 * showWritten(), which refreshes the rules before it reports.
 */
#include "RuleTools.h"

#include "AppServer.h"
#include "AsOfTerms.h"
#include "Exceptions.h"
#include "Guarded.h"
#include "HistoryTerms.h"
#include "ImportDialogTerms.h"
#include "ImportPreviewDialog.h"
#include "ItemType.h"
#include "ModalDialogs.h"
#include "PendingChangesDialog.h"
#include "PendingRuleMark.h"
#include "PendingTerms.h"
#include "RuleCopyDialog.h"
#include "RuleExportDialog.h"
#include "RuleFile.h"
#include "RuleHistoryDialog.h"
#include "RuleRecord.h"
#include "RuleRestore.h"
#include "RuleReviewDialog.h"
#include "RuleToolsHost.h"
#include "RulesAsOfDialog.h"
#include "SDCOMConnection.h"
#include "ServerChainCheck.h"
#include "SimulationDialog.h"
#include "Usclientdataset.h"
#include "WriteOrigin.h"

#include <QAction>
#include <QFileDialog>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QPushButton>

#include <utility>

// m_menu must be set before the first addTool(), which adds to it, and the order of the calls is
// the order of the items.
RuleTools::RuleTools(RuleToolsHost &host, QMenuBar *menuBar, QObject *parent)
    : QObject(parent)
    , m_host(host)
{
    m_menu = menuBar->addMenu(QStringLiteral("&Herramientas"));
    m_menu->setObjectName(QStringLiteral("Herramientas1"));
    addTool(QStringLiteral("&Revisión de reglas..."), "RevisionReglas1", &RuleTools::review);
    addTool(HistoryTerms::ruleMenuItem.toString(), "HistorialRegla1", &RuleTools::ruleHistory);
    addTool(
        HistoryTerms::companyMenuItem.toString(), "HistorialEmpresa1", &RuleTools::companyHistory);
    addTool(QStringLiteral("&Simulación de contabilización..."), "SimulacionContabilizacion1",
        &RuleTools::simulate);
    addTool(AsOfTerms::menuItem.toString(), "ReglasFecha1", &RuleTools::rulesAsOf);
    addTool(QStringLiteral("&Exportar..."), "Exportar1", &RuleTools::exportRules);
    addTool(QStringLiteral("&Importar..."), "Importar1", &RuleTools::importRules, Access::Writes);
    addTool(QStringLiteral("&Copiar a otra empresa..."), "CopiarEmpresa1", &RuleTools::copyRules,
        Access::Writes);
    addTool(PendingTerms::menuItem.toString(), "CambiosPendientes1", &RuleTools::pendingChanges);
}

// The handler runs through guarded(), so the handlers can report a refusal by raising. An item
// added without Access::Writes stays out of m_writing, and setWritable() then never disables it.
QAction *RuleTools::addTool(
    const QString &text, const char *objectName, void (RuleTools::*handler)(), Access access)
{
    QAction *action = m_menu->addAction(text);
    action->setObjectName(QString::fromLatin1(objectName));
    connect(action, &QAction::triggered, this, guarded(this, handler));
    if (access == Access::Writes)
        m_writing.append(action);
    return action;
}

// This covers only the items that write as a whole. The history stays open to every role, and
// showHistory() asks writesRules() each time whether its restore is offered.
void RuleTools::setWritable(bool writable)
{
    for (QAction *action : std::as_const(m_writing))
        action->setEnabled(writable);
}

// Looked up at each use and not kept, so that a tool works with the connection the host has at
// that moment.
DataProvider *RuleTools::rulesProvider() const
{
    return m_host.serverConnection()->provider(QStringLiteral("DtsPGeneral"));
}

void RuleTools::review()
{
    // Going to a finding's rule moves the row, which would post or drop typed work.
    if (!m_host.leaveTypedWork())
        return;
    RuleReviewDialog dialog(rulesProvider(), m_host.company(), m_host.toolsWindow());
    // The signal arrives while dialog.review() is still running its loop, so the screen moves to
    // the rule behind the open dialog.
    connect(
        &dialog, &RuleReviewDialog::findingChosen, this, guarded(this, &RuleTools::showFinding));
    dialog.review();
}

void RuleTools::showFinding(const Finding &finding)
{
    if (!m_host.showItemType(finding.itemType))
        return;
    // Past this test both codes hold a value, which the locate() below relies on when it
    // dereferences them.
    if (finding.severity == Severity::Coverage || !finding.itemCode || !finding.expenseCode)
        return;
    // Asked again here, just before the row moves, because locate() leaves the current row and
    // whatever is typed in it.
    if (!m_host.settleTypedWork())
        return;
    m_host.ruleDataSet()->locate(QStringLiteral("cod_conc;cod_gast"),
        QVariantList { *finding.itemCode, *finding.expenseCode });
}

void RuleTools::ruleHistory()
{
    // A restore posts, which would post or drop typed work.
    if (!m_host.leaveTypedWork())
        return;
    SClientDataSet *rules = m_host.ruleDataSet();
    // A closed or empty data set has no current row to take the key from.
    if (!rules->isActive() || rules->isEmpty())
        throw Exception(HistoryTerms::noRuleChosen.toString());
    showHistory(
        HistoryKey { m_host.company(), rules->fieldByName(QStringLiteral("tip_conc"))->asString(),
            rules->fieldByName(QStringLiteral("cod_conc"))->asInteger(),
            rules->fieldByName(QStringLiteral("cod_gast"))->asInteger() });
}

void RuleTools::companyHistory()
{
    if (!m_host.leaveTypedWork())
        return;
    showHistory(std::nullopt);
}

void RuleTools::showHistory(const std::optional<HistoryKey> &rule)
{
    // An empty function tells the dialog that restoring is not offered. The lambda holds `this`,
    // which is sound because the dialog that keeps it ends within this method.
    RuleHistoryDialog::Restore restore;
    if (m_host.writesRules())
        restore = [this](const RuleVersion &version, const std::optional<HistoryKey> &current) {
            restoreVersion(version, current);
        };
    RuleHistoryDialog dialog(
        rulesProvider(), m_host.company(), std::move(restore), m_host.toolsWindow());
    if (rule)
        dialog.showRule(*rule);
    else
        dialog.showCompany();
    dialog.run();
}

// Each way out that writes nothing raises instead of returning, because the history dialog takes a
// plain return as a restore done and closes. The checks come before edit() or append(), so a
// refusal up to that point leaves the data set out of edit mode.
void RuleTools::restoreVersion(const RuleVersion &version, const std::optional<HistoryKey> &current)
{
    // The post goes into the host's data set, so a version of another company must not get that
    // far.
    if (version.key.company != m_host.company())
        throw Exception(HistoryTerms::otherCompany.toString());
    // The rule stays on the tab it is on now: the post takes the item type from the tab.
    const QString letter = current ? current->itemType : version.key.itemType;
    if (!m_host.showItemType(letter))
        throw EAbort();
    if (!m_host.settleTypedWork())
        throw EAbort();
    // Weighed before it is posted, in the words of the tools: a version that is the stored rule
    // writes nothing, and a fault the write would bring is told as what it is.
    const RestorePlan plan = RuleRestore(rulesProvider()).plan(version, current, letter);
    // The other outcomes go on to the write. A version equal to the stored rule is raised too, so
    // that the user reads why nothing was written.
    if (plan.outcome == RestorePlan::Outcome::Same || plan.outcome == RestorePlan::Outcome::Refused)
        throw Exception(plan.message, plan.details);
    SClientDataSet *rules = m_host.ruleDataSet();
    // The test of `current` comes first, so it is not dereferenced when it is nullopt. The locate
    // needs no item type, as the screen is already on that tab. With item 12 and expense 3 it
    // looks for 12;3: found, that row is edited; not found, a new one is appended.
    const bool existing = current
        && rules->locate(
            QStringLiteral("cod_conc;cod_gast"), QVariantList { current->item, current->expense });
    if (existing)
        rules->edit();
    else
        rules->append();
    try {
        // Only the columns a user types are copied; the rest are left to the post, as when the
        // rule is entered by hand.
        for (const RuleRecord::ColumnDefinition &column : RuleRecord::columns) {
            if (!RuleRecord::isTyped(column.column))
                continue;
            Field *field = rules->fieldByName(column.field.toString());
            const QString value = version.values.value(column.name.toString());
            // Null and empty differ here: a null value clears the field, while an empty string is
            // set as text.
            if (value.isNull())
                field->clear();
            else
                field->setAsString(value);
        }
        // The history tells a version put back from a post typed on the screen.
        const WriteOrigin::Scope origin(WriteOrigin::restore);
        // `origin` is in force only until the try block ends, so it marks this post and is gone
        // before the cancel() below runs.
        rules->postAndApply();
    } catch (...) {
        // A refused version leaves the rule as it is stored.
        rules->cancel();
        throw;
    }
}

// The footer and the chain check are handed over before simulate(), which runs the dialog.
void RuleTools::simulate()
{
    SimulationDialog dialog(rulesProvider(),
        m_host.serverConnection()->provider(QStringLiteral("DtsPRptGnEmpre")), m_host.company(),
        m_host.toolsWindow());
    dialog.setFooter(m_host.userCode(), m_host.programName());
    dialog.setChainCheck(serverChainCheck(m_host.serverConnection()->appServer()));
    dialog.simulate();
}

void RuleTools::rulesAsOf()
{
    RulesAsOfDialog dialog(rulesProvider(), m_host.company(),
        serverChainCheck(m_host.serverConnection()->appServer()), m_host.toolsWindow());
    dialog.choose();
}

void RuleTools::exportRules()
{
    // The tab in view is passed along so that the dialog can offer that type alone beside every
    // type.
    RuleExportDialog dialog(
        rulesProvider(), m_host.company(), m_host.itemTypeInView(), m_host.toolsWindow());
    dialog.choose();
}

void RuleTools::importRules()
{
    // The rules are read again once written, which would post or drop typed work.
    if (!m_host.leaveTypedWork())
        return;
    QWidget *window = m_host.toolsWindow();
    const QString title = ImportDialogTerms::importTitle.toString();
    QFileDialog files(window, title, QString(), ImportDialogTerms::fileFilter.toString());
    files.setObjectName(QStringLiteral("DlgImportar"));
    files.setAcceptMode(QFileDialog::AcceptOpen);
    files.setFileMode(QFileDialog::ExistingFile);
    files.setOption(QFileDialog::DontUseNativeDialog);
    if (ModalDialogs::exec(files) != QDialog::Accepted || files.selectedFiles().isEmpty())
        return;
    RuleFile::Rules rules;
    QString error;
    if (!rules.open(files.selectedFiles().constFirst(), error))
        throw Exception(error);

    DataProvider *provider = rulesProvider();
    ImportTarget target;
    target.company = m_host.company();
    target.userCode = m_host.userCode();
    // The check pulls the rules through read(), which hands each one to `take`, so the file need
    // not be turned into a list here first. The lambdas hold `rules` and `target` by reference,
    // and both must live until checkWithProgress() returns.
    std::optional<ImportPreview> preview = ImportPreviewDialog::checkWithProgress(window, title,
        target.company, [provider, &target, &rules](const RuleImport::Progress &progress) {
            return RuleImport(provider).check(
                target,
                [&rules](
                    const std::function<bool(const IncomingRule &)> &take) { rules.read(take); },
                {}, progress);
        });
    if (!preview)
        return;
    // Taken before `rules` is emptied on the next line, since the separator is lost with it.
    const char separator = rules.source().separator;
    rules = {}; // the preview holds what the dialog shows and writes
    ImportPreviewDialog dialog(provider, std::move(*preview), title, window);
    dialog.setSeparator(separator);
    // Here result() is the outcome of the write, not QDialog's integer code, and it is read only
    // after the dialog was accepted.
    if (dialog.run() == QDialog::Accepted)
        showWritten(dialog.result());
}

void RuleTools::copyRules()
{
    // The target may be the company shown next, and its rules are read when it is.
    if (!m_host.leaveTypedWork())
        return;
    QList<RuleCopyDialog::Company> companies;
    SClientDataSet *registered = m_host.companyDataSet();
    // The two fields are fetched once; each gives the value of whatever row is current, so the
    // loop reads a new company at each step. The host's own company is in the list too.
    Field *code = registered->fieldByName(QStringLiteral("COD_EMPR"));
    Field *name = registered->fieldByName(QStringLiteral("NOM_EMPR"));
    for (registered->first(); !registered->eof(); registered->next())
        companies.append({ code->asInteger(), name->asString().trimmed() });
    registered->first();

    RuleCopyDialog dialog(
        rulesProvider(), m_host.company(), m_host.userCode(), companies, m_host.toolsWindow());
    if (dialog.run() == QDialog::Accepted)
        showWritten(dialog.result());
}

void RuleTools::pendingChanges()
{
    // Approving may change the rules shown, which would post or drop typed work.
    if (!m_host.leaveTypedWork())
        return;
    AppServer *server = m_host.serverConnection()->appServer();
    // Checked before the dialog opens, so that a server without this feature gives one clear
    // message.
    if (!PendingRuleMark::offeredBy(server))
        throw Exception(QStringLiteral("El servidor de aplicaciones no lleva los cambios "
                                       "pendientes."));
    PendingChangesDialog dialog(server, m_host.company(), m_host.toolsWindow());
    // The dialog's result is not looked at: changes may have been approved before it was closed by
    // any button, so the rules are read again in every case.
    ModalDialogs::exec(dialog);
    // As the navigator refreshes: the rules as stored now, on the rule that was current.
    m_host.ruleDataSet()->refresh();
    m_host.rulesRewritten();
}

// The refresh comes before the message, so the screen behind the box already shows the rules as
// written.
void RuleTools::showWritten(const ApplyResult &result)
{
    // As the navigator refreshes: the rules as stored now, on the rule that was current.
    m_host.ruleDataSet()->refresh();
    m_host.rulesRewritten();
    QWidget *window = m_host.toolsWindow();
    QMessageBox box(
        QMessageBox::Information, window->windowTitle(), result.message, QMessageBox::Ok, window);
    box.setObjectName(QStringLiteral("MsgGrabado"));
    box.button(QMessageBox::Ok)->setText(QStringLiteral("&Aceptar"));
    ModalDialogs::exec(box);
}

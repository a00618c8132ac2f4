#pragma once

#include <QString>

struct ItemType;
class QWidget;
class SClientDataSet;
class SDCOMConnection;

// What the rule-set tools (RuleTools) ask of the screen they stand beside: where they run, the
// company and the user, the rules in view and how to move among them. The screen implements it
// and hands itself to the tools when it builds them.
class RuleToolsHost {
public:
    // The window the tools' dialogs and messages belong to.
    virtual QWidget *toolsWindow() = 0;
    // The connection the tools read and write the rules through.
    virtual SDCOMConnection *serverConnection() const = 0;
    // The company in view, and the user and program the tools write and sign their listings as.
    virtual int company() const = 0;
    virtual QString userCode() const = 0;
    virtual QString programName() const = 0;
    // The companies the screen offers, a row each, with the columns COD_EMPR and NOM_EMPR.
    virtual SClientDataSet *companyDataSet() const = 0;
    // False for a role that may read the rules but not write them.
    virtual bool writesRules() const = 0;

    // The rules of the tab in view, on the current rule: the tools locate a rule in it, post a
    // restored version through it as the user's post would, and refresh it once they wrote.
    virtual SClientDataSet *ruleDataSet() const = 0;
    // The item type of the tab in view.
    virtual const ItemType &itemTypeInView() const = 0;
    // Makes the tab of item type `letter` the one in view, as a click on it would; false when
    // another tab is in view after it (no such item type, or the switch was refused).
    virtual bool showItemType(const QString &letter) = 0;
    // Settles what is being typed before a tool moves off it: asks, and posts it or leaves it
    // pending; false when the user stays.
    virtual bool settleTypedWork() = 0;
    // As settleTypedWork(), then drops what is still pending: before a tool that reads the rules
    // again or moves the row.
    virtual bool leaveTypedWork() = 0;
    // Told after a tool wrote rules or decided on changes that wait, once the rules were read
    // again: what the screen shows beside them may have changed.
    virtual void rulesRewritten() { }

protected:
    ~RuleToolsHost() = default;
};

#pragma once

#include "RuleSetAsOf.h"

class AppServer;

// The seal chain's verification up to a row of the history, as the application server makes it
// ("VerificarHistoria"): what the screen's rules as of an instant rest on. `server` is not owned
// and must outlive the check.
RuleSetAsOf::ChainCheck serverChainCheck(AppServer *server);

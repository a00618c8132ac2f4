#pragma once

class QObject;
class SDCOMConnection;

// The connection of the form a component sits on: the SDCOMConnection named "DCOMCnction"
// among the children of the nearest ancestor that has one. Null when none has.
SDCOMConnection *formConnection(const QObject *component);

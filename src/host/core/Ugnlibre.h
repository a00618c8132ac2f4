#pragma once

#include <QVariantList>

class DataSet;

// The host's re-query service.
class TDtmGnLibre {
public:
    // Closes `dataSet`, gives `values` to its parameters in their order (each converted to its
    // parameter's type; parameters beyond the values keep theirs) and opens it again. Raises
    // EDatabaseError when there are more values than parameters, EConvertError for a value that
    // does not fit its parameter, and whatever opening raises.
    void ReConsultar(DataSet *dataSet, const QVariantList &values);
};

// The one instance, for the whole process.
extern TDtmGnLibre *const DtmGnLibre;

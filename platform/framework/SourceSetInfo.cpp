// "quarn.system.internal.getSourceSetInfo": the source-set policies of one System object.
//
// For every property of the object's class whose name ends in "Set" and whose default is a
// SourceSet, the paired property (the name without "Set") gets one policy, decided by the current
// values of the source set's control properties (a logical scalar true counts as true; anything
// else as false). Only control properties are read, never a paired property, so the answer does
// not depend on what the policies make of the paired values.
//   enable control false                     -> "Disabled"
//   "PropertyOnly": control true / false     -> "PropertyOnly" / "Disabled"
//   "PropertyOrInput": UseInput = control; inputs in the class's property order get Index 1, 2,
//                      ..., a property that does not use an input Index 0
//   "PropertyOrMethod": UseMethod = control, MethodName from the source set
// The answer is a 1x1 struct with the fields "PropertyOrInput", "PropertyOrMethod",
// "PropertyOnly" and "Disabled", each an N-by-1 struct array (0-by-1 when empty) whose elements
// hold "TargetProp" (char) and the fields above. An argument that is not a scalar object array
// raises "quarnhost:cos:notAnObject".
#include <cstddef>
#include <string>
#include <vector>

#include <foundation/except.hpp>
#include <qcos/COSClass.hpp>
#include <qcos/COSProp.hpp>
#include <qx/qxArray.hpp>

#include "SourceSet.hpp"

namespace host::framework {

namespace {

struct Entry {
    std::string target;
    bool flag = false;  // UseInput / UseMethod
    double index = 0;   // PropertyOrInput
    std::string method; // PropertyOrMethod
};

bool endsWithSet(const std::string& name) {
    return name.size() > 3 && name.compare(name.size() - 3, 3, "Set") == 0;
}

bool controlValue(qcos::COSInterface* object, const std::string& name) {
    const matrix::unique_array value(object->getPropertyArray(name.c_str()));
    return qxIsLogicalScalarTrue(value.get());
}

// An N-by-1 struct array with `fields`; `fill` sets the fields of element i.
template <class Fill>
qxArray* structColumn(const std::vector<Entry>& entries, const std::vector<std::string>& fields,
                      Fill fill) {
    matrix::unique_array column(qxCreateStructMatrix(entries.size(), 1, fields));
    for (std::size_t i = 0; i < entries.size(); ++i) {
        qxSetField(column.get(), i, "TargetProp", qxCreateString(entries[i].target.c_str()));
        fill(column.get(), i, entries[i]);
    }
    return column.release();
}

} // namespace

void getSourceSetInfo(int /*nOut*/, qxArray** out, int nIn, qxArray* const* in) {
    qcos::COSInterface* object =
        nIn > 0 && in[0] != nullptr && qxIsObject(in[0]) && qxIsScalar(in[0])
            ? qxGetObjectElement(in[0], 0)
            : nullptr;
    if (object == nullptr || object->getClass() == nullptr) {
        foundation::core::except::throwHostError(resource_core::BaseMsgID(
            "quarnhost:cos", "notAnObject", {std::string("getSourceSetInfo")}));
    }
    std::vector<Entry> inputs;
    std::vector<Entry> methods;
    std::vector<Entry> only;
    std::vector<Entry> disabled;
    double nextIndex = 1;
    qcos::COSIterator properties = object->getClass()->getProperties();
    while (properties.hasMoreElements()) {
        const qcos::COSInterfacePtr member = properties.nextElement();
        const qcos::COSPropInfo* info = qcos::cosiToProp(member.get());
        SourceSetDescription d;
        if (info == nullptr || !endsWithSet(info->getName()) ||
            !readSourceSet(info->getFactoryDefault().array(), d) || d.kind.empty()) {
            continue;
        }
        const std::string name = info->getName();
        Entry entry;
        entry.target = name.substr(0, name.size() - 3);
        const bool enabled = d.enableControlProperty.empty() ||
                             d.enableControlProperty == d.controlProperty ||
                             controlValue(object, d.enableControlProperty);
        const bool control = controlValue(object, d.controlProperty);
        if (!enabled || (d.kind == "PropertyOnly" && !control)) {
            disabled.push_back(entry);
        } else if (d.kind == "PropertyOnly") {
            only.push_back(entry);
        } else if (d.kind == "PropertyOrInput") {
            entry.flag = control;
            entry.index = control ? nextIndex++ : 0;
            inputs.push_back(entry);
        } else {
            entry.flag = control;
            entry.method = d.methodName;
            methods.push_back(entry);
        }
    }
    matrix::unique_array info(qxCreateStructMatrix(
        1, 1, {"PropertyOrInput", "PropertyOrMethod", "PropertyOnly", "Disabled"}));
    qxSetField(info.get(), 0, "PropertyOrInput",
               structColumn(inputs, {"TargetProp", "UseInput", "Index"},
                            [](qxArray* s, std::size_t i, const Entry& e) {
                                qxSetField(s, i, "UseInput", qxCreateLogicalScalar(e.flag));
                                qxSetField(s, i, "Index", qxCreateDoubleScalar(e.index));
                            }));
    qxSetField(info.get(), 0, "PropertyOrMethod",
               structColumn(methods, {"TargetProp", "UseMethod", "MethodName"},
                            [](qxArray* s, std::size_t i, const Entry& e) {
                                qxSetField(s, i, "UseMethod", qxCreateLogicalScalar(e.flag));
                                qxSetField(s, i, "MethodName", qxCreateString(e.method.c_str()));
                            }));
    const auto targetOnly = [](qxArray*, std::size_t, const Entry&) {};
    qxSetField(info.get(), 0, "PropertyOnly", structColumn(only, {"TargetProp"}, targetOnly));
    qxSetField(info.get(), 0, "Disabled", structColumn(disabled, {"TargetProp"}, targetOnly));
    out[0] = info.release();
}

} // namespace host::framework

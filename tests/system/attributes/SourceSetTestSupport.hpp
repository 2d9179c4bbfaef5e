// Helpers of the source-set tests: source-set defaults, a class with one source set of each
// kind, and the calls the tests make on its objects.
#pragma once

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include <host/Authoring.hpp>
#include <host/HostFunctions.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

#include "CustomPropertySetTestSupport.hpp"
#include "attributes/SourceSets.hpp"

namespace sourceset_test {

using host::authoring::ClassDef;
using host::authoring::Prop;
using propertyset_test::Object;

// Values for building source-set info and saved data (new arrays owned by the caller).
inline qxArray* text(const char* t) { return qxCreateString(t); }
inline qxArray* number(double v) { return qxCreateDoubleScalar(v); }
inline qxArray* flag(bool v) { return qxCreateLogicalScalar(v); }

// A struct array of `rows` elements with the fields named in `fields`; values are taken over.
inline qxArray* structList(const std::vector<std::string>& fields,
                           const std::vector<std::vector<qxArray*>>& rows) {
    qxArray* s = qxCreateStructMatrix(rows.size(), 1, fields);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        for (std::size_t f = 0; f < fields.size(); ++f) {
            qxSetField(s, i, fields[f].c_str(), rows[i][f]);
        }
    }
    return s;
}

// The policy targets of list `name` in the saved layout of the object's cache.
inline std::vector<std::string> targetsOf(const Object& obj, const char* name) {
    const matrix::unique_array policies = soqcos::buildSourceSetStruct(obj.impl());
    std::vector<std::string> names;
    const qxArray* list = policies ? qxGetField(policies.get(), 0, name) : nullptr;
    for (std::size_t i = 0; i < qxGetNumberOfElements(list); ++i) {
        names.push_back(qxArrayToUTF8(qxGetField(list, i, "TargetProp")));
    }
    return names;
}

inline qxArray* sourceSet(const std::vector<const char*>& texts) {
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in;
    for (const char* t : texts) {
        owned.emplace_back(qxCreateString(t));
        in.push_back(owned.back().get());
    }
    return host::construct("quarn.system.SourceSet", static_cast<int>(in.size()), in.data());
}

inline matrix::unique_array logical(bool value) {
    return matrix::unique_array(qxCreateLogicalScalar(value));
}

// A "<name>Set" property holding a source set, set only by the class.
inline Prop sourceSetProperty(const char* name, const std::vector<const char*>& args) {
    return Prop(name).defaultValue(sourceSet(args)).setAccess(qcos::kAccessExtendedPrivate);
}

inline Prop controlProperty(const char* name, bool value) {
    return Prop(name).defaultValue(qxCreateLogicalScalar(value)).attr("Nontunable").attr("Logical");
}

// Gain (2) from an input when GainFromInput; Offset (0) from "computeOffset" when
// OffsetComputed; Bias (0) disabled unless BiasEnabled. The caller adds the methods.
// `valueType` is the declared type of Gain and Offset.
inline ClassDef gainClass(const char* name, const char* valueType = "any") {
    ClassDef def(name);
    def.inherits("quarn.System")
        .property(Prop("Gain").type(valueType).defaultValue(qxCreateDoubleScalar(2)))
        .property(sourceSetProperty("GainSet", {"PropertyOrInput", "GainFromInput"}))
        .property(controlProperty("GainFromInput", false))
        .property(Prop("Offset").type(valueType).defaultValue(qxCreateDoubleScalar(0)))
        .property(
            sourceSetProperty("OffsetSet", {"PropertyOrMethod", "OffsetComputed", "computeOffset"}))
        .property(controlProperty("OffsetComputed", false))
        .property(Prop("Bias").defaultValue(qxCreateDoubleScalar(0)))
        .property(sourceSetProperty("BiasSet", {"PropertyOnly", "BiasEnabled"}))
        .property(controlProperty("BiasEnabled", true));
    return def;
}

// step(obj, inputs...) with arrays the caller hands over; the first output as a double.
inline double stepWith(const Object& obj, std::initializer_list<qxArray*> inputs) {
    std::vector<matrix::unique_array> owned;
    for (qxArray* a : inputs) {
        owned.emplace_back(a);
    }
    const matrix::unique_array y =
        propertyset_test::call(obj, "step", 1, std::vector<qxArray*>(inputs));
    return qxGetScalar(y.get());
}

// step(obj, inputs...) with double scalars; the first output as a double.
inline double step(const Object& obj, std::initializer_list<double> inputs) {
    std::vector<matrix::unique_array> owned;
    std::vector<qxArray*> in;
    for (double u : inputs) {
        owned.emplace_back(qxCreateDoubleScalar(u));
        in.push_back(owned.back().get());
    }
    const matrix::unique_array y = propertyset_test::call(obj, "step", 1, in);
    return qxGetScalar(y.get());
}

inline void callObjectOnly(const Object& obj, const char* method) {
    qxArray* in[1] = {const_cast<qxArray*>(obj.array())};
    host::callMethod(method, 0, nullptr, 1, in);
}

inline double numInputs(const Object& obj) {
    const matrix::unique_array n = propertyset_test::call(obj, "getNumInputs");
    return qxGetScalar(n.get());
}

// A read through the public client (the custom get runs).
inline double read(const Object& obj, const char* name) {
    const matrix::unique_array v(obj.self()->getPropertyArray(name));
    return qxGetScalar(v.get());
}

// Whether saving the object's source-set data writes the field "SourceSet".
inline bool hasSavedSourceSet(const Object& obj) {
    const matrix::unique_array saved(qxCreateStructMatrix(1, 1, {}));
    soqcos::saveSourceSetData(obj.impl(), saved.get());
    return qxGetFieldNumber(saved.get(), "SourceSet") >= 0;
}

inline bool hasSourceSets(const Object& obj) {
    const matrix::unique_array flag = propertyset_test::call(obj, "hasSourceSets");
    return qxIsLogicalScalarTrue(flag.get());
}

// getAssociatedSourceSetPropertyName(obj, name) as texts; checks it is an N-by-1 string array.
inline std::vector<std::string> associatedNames(const Object& obj, const char* name) {
    const matrix::unique_array text(qxCreateString(name));
    const matrix::unique_array names =
        propertyset_test::call(obj, "getAssociatedSourceSetPropertyName", 1, {text.get()});
    EXPECT_TRUE(qxIsStringArray(names.get()));
    EXPECT_EQ(qxGetN(names.get()), 1u);
    std::vector<std::string> result;
    for (std::size_t i = 0; i < qxGetNumberOfElements(names.get()); ++i) {
        const std::u16string& u = *qxGetStringElement(names.get(), i);
        result.emplace_back(u.begin(), u.end());
    }
    return result;
}

// Runs `f`, which must refuse saved data with "quarnhost:sysobj:invalidSavedData" naming the
// field `field` (what it must be is the second argument).
inline void expectSavedDataRefused(const std::function<void()>& f, const std::string& field,
                                   const std::string& label) {
    const resource_core::BaseMsgID msg = testing_support::raisedMessage(f);
    EXPECT_EQ(msg.id(), "quarnhost:sysobj:invalidSavedData") << label;
    ASSERT_EQ(msg.arguments.size(), 2u) << label;
    EXPECT_EQ(msg.arguments[0], testing_support::str(field)) << label;
}

} // namespace sourceset_test

// The author's isInactiveProperty: many test classes declare one that decides by the name asked.
#pragma once

#include <functional>
#include <string>

#include <host/Authoring.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace testing_support {

// A protected isInactiveProperty(obj, name) -> flag that answers the logical scalar
// `isInactive(call, name)`.
inline host::authoring::Method
inactivePropertyQuery(std::function<bool(host::authoring::Call&, const std::string&)> isInactive) {
    return host::authoring::Method("isInactiveProperty")
        .in("obj")
        .in("name")
        .out("flag")
        .access(qcos::kAccessProtected)
        .body([isInactive = std::move(isInactive)](host::authoring::Call& c) {
            c.setOut(0, qxCreateLogicalScalar(isInactive(c, qxArrayToUTF8(c.in(1)))));
        });
}

// The query that answers "inactive" for the property `inactiveName` only.
inline host::authoring::Method inactiveOnly(const std::string& inactiveName) {
    return inactivePropertyQuery([inactiveName](host::authoring::Call&, const std::string& name) {
        return name == inactiveName;
    });
}

} // namespace testing_support

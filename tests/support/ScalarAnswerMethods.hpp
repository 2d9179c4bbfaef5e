// Author methods that only answer a number: the test classes declare many of them.
#pragma once

#include <host/Authoring.hpp>
#include <qcos/om.hpp>
#include <qx/qxArray.hpp>

namespace testing_support {

// `m` made protected, with a body that sets its first output to the double scalar `answer`.
inline host::authoring::Method answeringScalar(host::authoring::Method m, double answer) {
    return m.access(qcos::kAccessProtected).body([answer](host::authoring::Call& c) {
        c.setOut(0, qxCreateDoubleScalar(answer));
    });
}

// A protected stepImpl(obj, u, v) -> y that answers 1: a class with two inputs and one output.
inline host::authoring::Method twoInputStep() {
    return answeringScalar(host::authoring::Method("stepImpl").in("obj").in("u").in("v").out("y"),
                           1);
}

} // namespace testing_support

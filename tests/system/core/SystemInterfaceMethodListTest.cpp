// The complete method list of "quarn.system.SystemInterface": exactly the 56 methods of its
// table, in table order, and the signatures of the port queries and elaboration methods.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <qcos/COSClass.hpp>
#include <qcos/COSMethod.hpp>

namespace {

const std::vector<std::string> kMethodTable = {
    "SystemInterface",
    "accelerate",
    "step",
    "parenReference",
    "feval",
    "reset",
    "release",
    "getNumInputs",
    "nargin",
    "getNumFixedInputs",
    "getNumOutputs",
    "nargout",
    "delete",
    "setup",
    "getEmptyAllowedStatus",
    "cloneHelper",
    "hasOutput",
    "hasSourceSets",
    "getAssociatedSourceSetPropertyName",
    "getActiveEnumerationMemberIndices",
    "isInputDirectFeedthrough",
    "isLocked",
    "info",
    "clone",
    "isChangedProperty",
    "getDiscreteState",
    "setDiscreteState",
    "getContinuousState",
    "setContinuousState",
    "saveSystemObjectData",
    "loadSystemObjectData",
    "getSaveLoadNotImplementedWarnStatus",
    "restoreLockStatus",
    "validateProperties",
    "supportsMultipleInstance",
    "getExecutionSemantics",
    "getGlobalNames",
    "getDravonFunctionNames",
    "constantSampleTimePropagation",
    "allowModelReferenceDiscreteSampleTimeInheritance",
    "getInputDimensionConstraint",
    "getOutputDimensionConstraint",
    "getImpulseResponseLength",
    "overrideDataType",
    "getFixptDataTypeOverride",
    "getFixptDataTypeOverrideAppliesTo",
    "getInputDataRate",
    "getInputDataRateImpl",
    "getOutputDataRate",
    "getOutputDataRateImpl",
    "hasDiscreteState",
    "propagatedInputSize",
    "getPropagatedInputSize",
    "elaborate",
    "doElaborate",
    "elaborateRelease",
};

const qcos::COSClass* systemInterface() {
    return qcos::COSClass::getClassInterface("quarn.system.SystemInterface");
}

const qcos::COSMethodInfo* ownMethod(const std::string& name) {
    for (qcos::COSInterface* member : systemInterface()->getOwnMethods()) {
        const qcos::COSMethodInfo* method = qcos::cosiToMethod(member);
        if (method->getName() == name) {
            return method;
        }
    }
    return nullptr;
}

TEST(SystemInterfaceMethodList, ListsExactlyTheTableInOrder) {
    ASSERT_EQ(kMethodTable.size(), 56u);
    std::vector<std::string> listed;
    for (qcos::COSInterface* member : systemInterface()->getOwnMethods()) {
        listed.emplace_back(qcos::cosiToMethod(member)->getName());
    }
    EXPECT_EQ(listed, kMethodTable);
}

// Inputs and outputs as "type name" texts.
std::vector<std::string> texts(const std::vector<qcos::COSMethodSignature::Argument>& arguments) {
    std::vector<std::string> result;
    for (const auto& a : arguments) {
        result.push_back(a.type + " " + a.name);
    }
    return result;
}

TEST(SystemInterfaceMethodList, PortQueriesAndElaborationHaveTheirSignatures) {
    using Texts = std::vector<std::string>;
    const std::string obj = "quarn.system.SystemImpl scalar obj";
    const std::string index = "PositiveInteger index";
    struct Case {
        const char* method;
        Texts inputs;
        Texts outputs;
    };
    const Case cases[] = {
        {"nargin", {obj}, {"double scalar num"}},
        {"getNumFixedInputs", {obj}, {"double scalar num"}},
        {"nargout", {obj}, {"double scalar num"}},
        {"getEmptyAllowedStatus", {obj}, {"logical scalar flag"}},
        {"hasOutput", {obj, index}, {"logical scalar flag"}},
        {"getInputDataRate", {obj, index}, {"PositiveInteger flag"}},
        {"getInputDataRateImpl", {obj, index}, {"PositiveInteger flag"}},
        {"getOutputDataRate", {obj, index}, {"PositiveInteger flag"}},
        {"getOutputDataRateImpl", {obj, index}, {"PositiveInteger flag"}},
        {"propagatedInputSize", {obj, index}, {"any size"}},
        {"getPropagatedInputSize", {obj, index}, {"any size"}},
        {"elaborate",
         {"quarn.system.SystemImpl scalar object", "any inputs"},
         {"any inputInfo", "any outputInfo"}},
        {"elaborateRelease", {"quarn.system.SystemImpl scalar object"}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.method);
        const qcos::COSMethodInfo* method = ownMethod(c.method);
        ASSERT_NE(method, nullptr);
        const qcos::COSMethodSignature* signature = method->getSignature();
        ASSERT_NE(signature, nullptr);
        EXPECT_EQ(texts(signature->inputs()), c.inputs);
        EXPECT_EQ(texts(signature->outputs()), c.outputs);
    }
    EXPECT_EQ(ownMethod("getNumFixedInputs")->getExtendedAccess(),
              (std::vector<std::string>{"quarn.system.SystemProp"}));
    EXPECT_EQ(ownMethod("elaborate")->getExtendedAccess(),
              (std::vector<std::string>{"dataflow.internal.SystemNodeBase",
                                        "dataflow.internal.SystemNode"}));
}

} // namespace

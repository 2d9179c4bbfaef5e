// The public queries whose answer counts as a property of the object's class: constant sample
// time propagation, execution semantics, multiple instances, model-reference sample-time
// inheritance, the input and output dimension constraints and the impulse-response length.
#pragma once

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// Table rows "supportsMultipleInstance" (obj -> "flag" : "logical"), "getExecutionSemantics",
// "constantSampleTimePropagation", "allowModelReferenceDiscreteSampleTimeInheritance"
// (obj -> "flag" : "any"), "getInputDimensionConstraint", "getOutputDimensionConstraint"
// (VI -> "flag" : "any") and "getImpulseResponseLength" (obj -> "num" : "any"). Each runs with
// the in-query-call and in-Impl-call flags raised, put back on every way out.
CommonMI* createUserSupportsMultipleInstanceMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row);
CommonMI* createUserGetExecutionSemanticsMI(const CommonCI& owner,
                                            const SystemInterfaceMethodRow& row);
CommonMI* createUserConstantSampleTimePropagationMI(const CommonCI& owner,
                                                    const SystemInterfaceMethodRow& row);
CommonMI*
createUserModelReferenceDiscreteSampleTimeInheritanceMI(const CommonCI& owner,
                                                        const SystemInterfaceMethodRow& row);
CommonMI* createUserGetInputDimensionConstraintMI(const CommonCI& owner,
                                                  const SystemInterfaceMethodRow& row);
CommonMI* createUserGetOutputDimensionConstraintMI(const CommonCI& owner,
                                                   const SystemInterfaceMethodRow& row);
CommonMI* createUserGetImpulseResponseLengthMI(const CommonCI& owner,
                                               const SystemInterfaceMethodRow& row);

} // namespace soqcos

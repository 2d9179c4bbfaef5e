// The constraint on the dimensions of one input or output port: the port checks, the author's
// getInputDimensionConstraintImpl / getOutputDimensionConstraintImpl asked inside the query
// frame, and the check of the answer's class.
#pragma once

#include <qcos/COSValue.hpp>

#include "core/Instance.hpp"

namespace soqcos::impl {

// The bodies of the public getInputDimensionConstraint / getOutputDimensionConstraint
// (object [, 1-based port index]). outArgs[0] becomes the author's constraint, owned by the
// caller; nOutArgs becomes 1. Raises "QUARN:system:numberInputArgsConstraints" (method) for
// another number of arguments, "QUARN:system:portIndexForDimsConstraints" (method, the highest
// port) for an index that is not an integer from 1 to the ports the object has, and
// "QUARN:system:badDimensionConstraintClass" (method, expected class) for an answer of another
// class (destroyed, outArgs[0] left null). The output query caches the number of outputs when it
// had to ask getNumOutputs.
void getInputDimensionConstraint(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                 int nInArgs, const qcos::COSValue* inArgs);
void getOutputDimensionConstraint(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                  int nInArgs, const qcos::COSValue* inArgs);

// The author's method (or its default) with the arguments as given, inside the query frame;
// outArgs[0] becomes its first output read by its declared type (null when it gave none), owned
// by the caller; nOutArgs becomes 1 and further outputs are destroyed.
void callInputDimensionConstraintImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                      int nInArgs, const qcos::COSValue* inArgs);
void callOutputDimensionConstraintImpl(Instance& instance, int& nOutArgs, qcos::COSValue* outArgs,
                                       int nInArgs, const qcos::COSValue* inArgs);

} // namespace soqcos::impl

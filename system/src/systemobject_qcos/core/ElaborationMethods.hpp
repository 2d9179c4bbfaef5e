// Elaboration of a System object for the host's dataflow tool: "elaborate" sets the object up
// once with example inputs (through "doElaborate"), reports what its inputs and outputs look
// like, and undoes the set-up again (through "elaborateRelease").
#pragma once

#include <string>
#include <vector>

#include <qx/qxArray.hpp>

#include "core/SystemInterfaceClass.hpp"

namespace soqcos {

// The table rows "elaborate" (VI -> "inputInfo", "outputInfo"), "doElaborate" (VIO) and
// "elaborateRelease" ("object" -> nothing).
CommonMI* createSystemInterfaceElaborateMI(const CommonCI& owner,
                                           const SystemInterfaceMethodRow& row);
CommonMI* createSystemInterfaceDoElaborateMI(const CommonCI& owner,
                                             const SystemInterfaceMethodRow& row);
CommonMI* createSystemInterfaceElaborateReleaseMI(const CommonCI& owner,
                                                  const SystemInterfaceMethodRow& row);

namespace elaboration {

// One example value per output of a class with the Propagates mixin, from the answers of its
// getOutputDataType, getOutputSize and isOutputComplex (borrowed, one of each per output): an
// array of zeros of that size, class and complexity; for an "embedded.numerictype" the result
// of the host function "fi" on a real double array of that size and the type. A size that is not
// a real numeric array of whole numbers from 0 to 2^31-1 raises
// "QUARN:system:sizeMustBeNonnegativeIntScalarCodegen" (className, "getOutputSize", "2^31-1");
// a type that is not a numerictype nor the name of a numeric or logical class raises
// "QUARN:system:invalidOutputDataType" (className), as does a "fi" that gives nothing; a
// complex logical raises "QUARN:system:invalidOutputComplexity" (className). On any error
// nothing made is left.
std::vector<matrix::unique_array>
makeExampleOutputs(const std::vector<const qxArray*>& types,
                   const std::vector<const qxArray*>& sizes,
                   const std::vector<const qxArray*>& complexities, const std::string& className);

} // namespace elaboration

} // namespace soqcos

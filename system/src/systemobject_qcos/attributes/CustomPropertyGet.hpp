// The custom property get of System classes and the release of the values it hands out: every
// read of a property switched onto the meta-class's custom get runs through here.
#pragma once

#include <qcos/COSClass.hpp>
#include <qcos/COSValue.hpp>

namespace soqcos {

// The value of the property: what the object's generated code answers when the object is
// compiled, else the state manager's value for a state property that the manager holds, else the
// stored value. Warns "QUARN:system:nonRelevantProperty" for an inactive property read from
// outside; raises "QUARN:system:invalidTunableReadAccess" (the property name) for a tunable
// property read while such reads are refused. The value is owned by the caller and handed back
// to releaseCustomPropertyValue.
qcos::COSValue customGetProperty(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                                 qcos::COSInterfacePtr& property);

// Frees a value that customGetProperty handed out, deciding where it came from as the get did.
void releaseCustomPropertyValue(const qcos::COSClient* client, qcos::COSInterfacePtr& object,
                                qcos::COSInterfacePtr& property, qcos::COSValue value);

} // namespace soqcos

// A named mutex that nobody may open, its creator included: its DACL has no
// entry. What a copy of the plugin meets when another user's, or an
// elevated, copy holds the name.
#pragma once

#include <windows.h>

#include "zelmik/Handles.h"

namespace testing_support {

inline zelmik::UniqueHandle MutexDeniedToAll(const char* name) {
  SECURITY_DESCRIPTOR descriptor;
  InitializeSecurityDescriptor(&descriptor, SECURITY_DESCRIPTOR_REVISION);
  ACL acl;
  InitializeAcl(&acl, sizeof acl, ACL_REVISION);
  SetSecurityDescriptorDacl(&descriptor, TRUE, &acl, FALSE);
  SECURITY_ATTRIBUTES attributes{sizeof attributes, &descriptor, FALSE};
  return zelmik::UniqueHandle(CreateMutexA(&attributes, FALSE, name));
}

}  // namespace testing_support

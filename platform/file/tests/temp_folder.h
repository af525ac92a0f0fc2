// A fresh folder under /tmp for one test.
#pragma once

#include "platform/tests/scratch_folder.h"

class TempFolder : public qor_test::ScratchFolder {
 public:
  TempFolder() : ScratchFolder("qor_file") {}
};

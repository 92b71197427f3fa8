#pragma once

#include "numerics/Matrix.h"
#include "numerics/Vector.h"

// What a test's numerics keep between exchanges, named field by field: one walk over them writes
// a checkpoint, the same walk reads it back into a freshly prepared test. Every value is kept
// bit for bit.
class StateFields {
 public:
  virtual ~StateFields() = default;
  virtual void Field(const char* name, int& value) = 0;
  virtual void Field(const char* name, double& value) = 0;
  virtual void Field(const char* name, Vector& value) = 0;
  virtual void Field(const char* name, Matrix& value) = 0;
};

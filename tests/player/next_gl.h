// The calls that reached the GL behind the drawing switch (next_gl.cpp).
#pragma once

#include <string>
#include <vector>

namespace nextgl {

struct Call {
  std::string name;
  std::vector<float> args;
};

std::vector<Call>& Calls();

}  // namespace nextgl

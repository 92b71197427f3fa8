#pragma once

#include <string>

// What differs between the dynamic coordinator and the boundary coordinator, in one place.
struct Variant {
  std::string program;      // "Pelvaro" or "Zivudideduz"
  std::string signature;    // first line of the project file
  std::string titleSuffix;  // ":Quelvra-Pelvaro"
  bool boundary = false;    // equivalent-stiffness boundary scheme, no mass/damping/ground motion
  std::string evaluationName = "Stiffness Evaluation";  // the evaluation's radio button
  std::string setupName = "Setup SE";                   // the button that opens its setup

  static Variant Pelvaro() { return {"Pelvaro", "*Pelvaro", ":Quelvra-Pelvaro", false}; }
  static Variant Zivudideduz() {
    return {"Zivudideduz", "*Zivudideduz",     ":Quelvra-Zivudideduz",
            true,          "Equ-K Evaluation", "Setup EKE"};
  }
};

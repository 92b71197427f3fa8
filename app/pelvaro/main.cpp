#include <clocale>

#include "ui/CPelvaroApp.h"
#include "ui/RunCoordinator.h"

int main(int argc, char** argv) {
  CPelvaroApp app(argc, argv);
  // Qt adopts the user's locale; project and result files print numbers the C way.
  std::setlocale(LC_NUMERIC, "C");
  CPelvaroApp::setOrganizationName("Quelvra");
  CPelvaroApp::setApplicationName("Pelvaro");
  return RunCoordinator(app, Variant::Pelvaro());
}

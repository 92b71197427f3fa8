/*
 * Carries a project's server settings (allowed addresses, TLS and silence limit) between a
 * ProjectModel and the frame.server text beside the project, in both directions. The reading tests
 * put raw bytes at SettingsPath(), fill the model with stale values, call ServerSettings::Read and
 * compare the text it returns, where an empty one means success. The writing tests compare the
 * file byte for byte, so the wording and order of its comment lines are checked too. The last test
 * takes the same route through ReadProjectFile and WriteProjectFile, where errors reach the
 * operator instead of the caller.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "project/ProjectFile.h"
#include "project/ProjectModel.h"
#include "project/ServerSettings.h"
#include "project/Variant.h"
#include "tests/support/RecordingOperator.h"
#include "tests/support/TempFolder.h"

namespace {

using Addresses = std::vector<std::string>;

class ServerSettingsTest : public ::testing::Test {
 protected:
  // ServerSettings takes only the model, so these two fields decide which file it uses: "frame" in
  // this folder must lead to the same frame.server that SettingsPath() names.
  ServerSettingsTest() {
    model.projectName = "frame";
    model.projectFolder = folder.Path().string();
  }
  std::string SettingsPath() const { return folder / "frame.server"; }

  TempFolder folder;
  ProjectModel model;
};

TEST_F(ServerSettingsTest, TheAllowListIsReadWithErrorsThatNameTheLine) {
  struct Case {
    const char* text;
    Addresses allowed;
    const char* error;
  };
  const Case cases[] = {
      {"allow = 127.0.0.1, 10.1.2.3\n", {"127.0.0.1", "10.1.2.3"}, ""},
      {"# lab\r\nallow = 010.001.2.3\r\nallow = 127.0.0.1 192.168.0.9\r\n",
       {"10.1.2.3", "127.0.0.1", "192.168.0.9"},
       ""},
      {"allow =\n", {}, ""},
      {"allow = 127.0.0.1, 10.1.2\n", {}, "frame.server line 1: \"10.1.2\" is not an IPv4 address"},
      {"\nallow = 256.1.1.1\n", {}, "frame.server line 2: \"256.1.1.1\" is not an IPv4 address"},
      {"allow = 1.2.3.4.5\n", {}, "frame.server line 1: \"1.2.3.4.5\" is not an IPv4 address"},
      {"allow = host.lab\n", {}, "frame.server line 1: \"host.lab\" is not an IPv4 address"},
      {"alow = 1.2.3.4\n", {}, "frame.server line 1: unknown setting \"alow\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(SettingsPath(), c.text);
    // This address is in no case, so a Read that kept the old list or appended to it would be
    // noticed, above all for "allow =", which must leave the list empty.
    model.allowedAddresses = {"9.9.9.9"};
    EXPECT_EQ(ServerSettings::Read(model), c.error);
    // After an error only the message is compared; these tests do not settle what the list then
    // holds.
    if (!*c.error) {
      EXPECT_EQ(model.allowedAddresses, c.allowed);
    }
  }
  // A missing file is not an error, but it must still clear the stale list.
  std::filesystem::remove(SettingsPath());
  model.allowedAddresses = {"9.9.9.9"};
  EXPECT_EQ(ServerSettings::Read(model), "");
  EXPECT_EQ(model.allowedAddresses, Addresses{});
}

// The 32 bytes of a SHA-256 digest in the stored form. The digits must stay the same as those of
// `bare` in the next test, which expects both spellings to give this text.
constexpr const char* kFingerprint =
    "0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:F9:0A:1B:2C:3D:4E:5F:60:71:82:93:A4:B5:C6:D7:E8:"
    "F9";

// Fingerprints are read in upper or lower case, with or without colons, and kept in the colon
// form openssl prints.
TEST_F(ServerSettingsTest, TheTlsSettingsAreReadWithErrorsThatNameTheLine) {
  const std::string bare = "0a1b2c3d4e5f60718293a4b5c6d7e8f90a1b2c3d4e5f60718293a4b5c6d7e8f9";
  struct Case {
    std::string text;
    ServerTls tls;
    std::string error;
  };
  // The first case gives one fingerprint in two spellings and expects two entries, so duplicates
  // are kept. In the second, the empty accept line neither adds an entry nor clears the one before
  // it. Dropping two digits from `bare` leaves 62, which is too short; adding "zz" restores 64
  // characters that are not all hex digits, so length and digits are tested separately.
  const Case cases[] = {
      {"tls = on\ncertificate = c.crt\nkey = /keys/c.key\naccept = " + bare + ", " + kFingerprint +
           "\n",
       {true, "c.crt", "/keys/c.key", {kFingerprint, kFingerprint}},
       ""},
      {"tls = off\naccept = " + std::string(kFingerprint) + "\naccept =\n",
       {false, "", "", {kFingerprint}},
       ""},
      {"tls = yes\n", {}, "frame.server line 1: tls is \"yes\", not on or off"},
      {"tls = on\ncertificate =\n", {}, "frame.server line 2: certificate names no file"},
      {"key =\n", {}, "frame.server line 1: key names no file"},
      {"accept = " + bare.substr(2) + "\n",
       {},
       "frame.server line 1: \"" + bare.substr(2) + "\" is not a SHA-256 certificate fingerprint"},
      {"accept = " + bare.substr(2) + "zz\n",
       {},
       "frame.server line 1: \"" + bare.substr(2) +
           "zz\" is not a SHA-256 certificate fingerprint"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(SettingsPath(), c.text);
    // All four members start out stale. The "tls = off" case names no certificate or key and
    // expects both empty, so Read has to reset what the file leaves out.
    model.tls = {true, "old.crt", "old.key", {"AA"}};
    EXPECT_EQ(ServerSettings::Read(model), c.error);
    if (c.error.empty()) {
      EXPECT_EQ(model.tls.on, c.tls.on);
      EXPECT_EQ(model.tls.certificate, c.tls.certificate);
      EXPECT_EQ(model.tls.key, c.tls.key);
      EXPECT_EQ(model.tls.accepted, c.tls.accepted);
    }
  }
}

// What is written is read back as it was; without TLS the file is what it always was.
TEST_F(ServerSettingsTest, TheTlsSettingsAreWrittenAndReadBack) {
  model.allowedAddresses = {"10.1.2.3"};
  model.tls = {true, "coordinator.crt", "coordinator.key", {kFingerprint}};
  ASSERT_EQ(ServerSettings::Write(model), "");
  EXPECT_EQ(ReadBytes(SettingsPath()),
            "# Server settings: the addresses whose controllers may register.\n"
            "# TLS: the coordinator's certificate and key, the controllers' certificates it "
            "accepts.\n"
            "allow = 10.1.2.3\n"
            "tls = on\n"
            "certificate = coordinator.crt\n"
            "key = coordinator.key\n"
            "accept = " +
                std::string(kFingerprint) + "\n");
  // A second model that never held the settings, so whatever matches below must have come from the
  // file.
  ProjectModel opened;
  opened.projectName = "frame";
  opened.projectFolder = folder.Path().string();
  ASSERT_EQ(ServerSettings::Read(opened), "");
  EXPECT_EQ(opened.allowedAddresses, model.allowedAddresses);
  EXPECT_TRUE(opened.tls.on);
  EXPECT_EQ(opened.tls.certificate, "coordinator.crt");
  EXPECT_EQ(opened.tls.key, "coordinator.key");
  EXPECT_EQ(opened.tls.accepted, model.tls.accepted);

  // Clearing the TLS part has to remove its comment line as well as its keys, while the allow line
  // stays.
  model.tls = {};
  ASSERT_EQ(ServerSettings::Write(model), "");
  EXPECT_EQ(ReadBytes(SettingsPath()),
            "# Server settings: the addresses whose controllers may register.\n"
            "allow = 10.1.2.3\n");
}

// The silence limit is read in whole seconds and written back as read; without it nothing of it
// is written, so the file is what it always was.
TEST_F(ServerSettingsTest, TheSilenceLimitIsReadWrittenAndRefusedOutsideItsRange) {
  struct Case {
    const char* text;
    int seconds;
    const char* error;
  };
  // Both the limits and the form are tested: 3600 is accepted and 3601 refused, and 2.5 is refused
  // instead of being cut to 2. An empty value is an error here, although "allow =" and "accept ="
  // may be empty.
  const Case cases[] = {
      {"silence = 5\n", 5, ""},
      {"silence = 3600\n", 3600, ""},
      {"silence = 0\n", 0,
       "frame.server line 1: silence is \"0\", not a number of seconds from 1 to 3600"},
      {"\nsilence = 3601\n", 0,
       "frame.server line 2: silence is \"3601\", not a number of seconds from 1 to 3600"},
      {"silence = 2.5\n", 0,
       "frame.server line 1: silence is \"2.5\", not a number of seconds from 1 to 3600"},
      {"silence =\n", 0,
       "frame.server line 1: silence is \"\", not a number of seconds from 1 to 3600"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    WriteBytes(SettingsPath(), c.text);
    // A valid limit that no case uses, so an accepted value must really have been stored.
    model.silenceSeconds = 7;
    EXPECT_EQ(ServerSettings::Read(model), c.error);
    if (!*c.error) {
      EXPECT_EQ(model.silenceSeconds, c.seconds);
    }
  }
  model.silenceSeconds = 5;
  ASSERT_EQ(ServerSettings::Write(model), "");
  EXPECT_EQ(ReadBytes(SettingsPath()),
            "# Server settings: the addresses whose controllers may register.\n"
            "# Silence: the seconds a controller's link may stay silent before it is lost.\n"
            "silence = 5\n");
  // Zero means no limit. With no address and no TLS either, nothing is left to write, and Write
  // removes the file instead of leaving one with comments only.
  model.silenceSeconds = 0;
  ASSERT_EQ(ServerSettings::Write(model), "");
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

// The list lives beside the project file: saving writes it (or removes it when every address
// may register), opening reads it, and the project file itself never holds it.
TEST_F(ServerSettingsTest, SavingAndOpeningAProjectCarryTheListBesideItsFile) {
  RecordingOperator op;
  const std::string example =
      ReadBytes(std::string(QUELVRA_EXAMPLES) + "/single-dof/single-dof.crd");
  WriteBytes(folder / "frame.crd", example);
  ASSERT_TRUE(ReadProjectFile(model, Variant::Pelvaro(), op));
  // The example is written out once first, so the comparison below is between two results of the
  // same writer and does not depend on the example's own layout.
  WriteProjectFile(model, Variant::Pelvaro(), op);
  const std::string withoutList = ReadBytes(folder / "frame.crd");
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));

  model.allowedAddresses = {"127.0.0.1", "10.1.2.3"};
  WriteProjectFile(model, Variant::Pelvaro(), op);
  EXPECT_EQ(ReadBytes(folder / "frame.crd"), withoutList);
  EXPECT_EQ(ReadBytes(SettingsPath()),
            "# Server settings: the addresses whose controllers may register.\n"
            "allow = 127.0.0.1, 10.1.2.3\n");

  ProjectModel opened;
  opened.projectName = "frame";
  opened.projectFolder = folder.Path().string();
  ASSERT_TRUE(ReadProjectFile(opened, Variant::Pelvaro(), op));
  EXPECT_EQ(opened.allowedAddresses, model.allowedAddresses);

  // The project file is still good here; the bad settings file alone must make opening fail.
  WriteBytes(SettingsPath(), "allow = 10.1.2\n");
  EXPECT_FALSE(ReadProjectFile(opened, Variant::Pelvaro(), op));
  // This has to be an ASSERT, because back() on an empty list is undefined.
  ASSERT_FALSE(op.messages.empty());
  EXPECT_EQ(op.messages.back().text, "frame.server line 1: \"10.1.2\" is not an IPv4 address");

  // Saving with an empty list also has to clear away the unreadable settings file left by the step
  // above.
  model.allowedAddresses.clear();
  WriteProjectFile(model, Variant::Pelvaro(), op);
  EXPECT_FALSE(std::filesystem::exists(SettingsPath()));
}

}  // namespace

/*
 * These tests drive the program's main window through the life of a project: starting a session,
 * creating, opening, saving under another name, and leaving. Each sets up a rig or a bare dialog,
 * scripts the answers a user would give, runs one command and then compares the model, the current
 * directory, the files on disk and what the window shows. Dialogs are modal, so the call that
 * opens one blocks; its handler has to be registered with WhenModal before that call. The current
 * directory is shared by the whole process and moves with the project, which is why several tests
 * set, restore or check it.
 */
#include <gtest/gtest.h>

#include <QAction>
#include <QHostAddress>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTcpSocket>
#include <filesystem>
#include <functional>

#include "ModalDriver.h"
#include "WindowRig.h"
#include "project/ProjectFile.h"
#include "project/ProjectSession.h"
#include "ui/CModelDlg.h"
#include "ui/CNewProjectDlg.h"
#include "ui/CSaveornotDlg.h"
#include "ui/CServerDlg.h"
#include "ui/CStartSessionDlg.h"
#include "ui/CSubDlg.h"
#include "ui/DesktopOperator.h"
#include "ui/StatusBox.h"

namespace fs = std::filesystem;

namespace {

std::string Title(const WindowRig& rig) { return rig.window->windowTitle().toStdString(); }

// A saved project `name` in `location` with two DOFs, three substructures and port 2400.
std::string SaveProject(const std::string& name, const fs::path& location, const Variant& variant) {
  // Remembered here and restored after CreateProject, so that preparing a file leaves the window
  // under test in its start folder. The Open test depends on this: it expects the file chooser to
  // begin in the rig's start folder even though a project was saved in a subfolder just before.
  const fs::path current = fs::current_path();
  ProjectModel model;
  RecordingOperator op;
  EXPECT_TRUE(CreateProject(model, name, location.string()));
  fs::current_path(current);
  model.SetDofCount(2);
  // The Server page is later expected to show this port as "2400", and the Sub page one row for
  // each of the three sub records made below.
  model.port = 2400;
  model.InitSubRecords(3);
  // A file without an algorithm does not read back.
  model.SetIntegration({0, "CentralDifference", {}});
  // Problems in writing are reported to the operator, not returned, so an empty message list is
  // what shows that the file was written without complaint.
  WriteProjectFile(model, variant, op);
  EXPECT_TRUE(op.messages.empty());
  return ProjectFilePath(model);
}

// Closes the Start Session dialog with its close box, after noting what it shows.
void CloseStartSession(QString& title, QString& product) {
  // This only registers the handler; the dialog appears when the caller runs StartSession
  // afterwards. The handler keeps references to the caller's strings, so they must live until the
  // dialog has closed.
  WhenModal<CStartSessionDlg>([&](CStartSessionDlg& dialog) {
    title = dialog.windowTitle();
    product = Child<QLabel>(dialog, "productLabel")->text();
    dialog.reject();
  });
}

TEST(StartSession, BothProgramsStartIntoItAndClosingItWorksInTheDefaultProject) {
  struct Case {
    Variant variant;
    const char* product;
    const char* title;
  };
  for (const Case& c :
       {Case{Variant::Pelvaro(), "Quelvra-Pelvaro", "DefaultProject:Quelvra-Pelvaro"},
        Case{Variant::Zivudideduz(), "Quelvra-Zivudideduz",
             "DefaultProject:Quelvra-Zivudideduz"}}) {
    WindowRig rig(c.variant);
    // The folder is expected below the directory the program was started in, and under the same
    // name for both variants; only the product part of the title differs.
    const fs::path defaultFolder = rig.start.Path() / "DefaultProject";
    QString title, product;
    CloseStartSession(title, product);
    // Returns once the registered handler has rejected the dialog, so the captured texts can be
    // checked straight after it.
    rig.window->StartSession();
    EXPECT_EQ(title, "Start Session");
    EXPECT_EQ(product, c.product);
    EXPECT_TRUE(fs::is_directory(defaultFolder));
    EXPECT_EQ(fs::current_path(), defaultFolder);
    EXPECT_EQ(rig.model.projectFolder, defaultFolder.string());
    EXPECT_EQ(rig.model.projectName, "DefaultProject");
    EXPECT_EQ(Title(rig), c.title);
    EXPECT_TRUE(fs::is_empty(defaultFolder)) << "the default project has no project file";

    // A second start in the same directory works in the same folder and keeps what it holds.
    WriteBytes((defaultFolder / "GroundMotion.txt").string(), "0.000000\n");
    // The first start left the current directory inside DefaultProject. Going back makes the
    // second start begin from the same place as the first, and a new handler is needed because the
    // dialog opens again.
    fs::current_path(rig.start.Path());
    CloseStartSession(title, product);
    rig.window->StartSession();
    EXPECT_EQ(rig.model.projectFolder, defaultFolder.string());
    EXPECT_TRUE(fs::exists(defaultFolder / "GroundMotion.txt"));
  }
}

TEST(StartSession, CreateProjectMakesAnEmptyProjectFileAndClearsTheStatusFlags) {
  WindowRig rig;
  // Both flags are set beforehand so that the zeros checked at the end must come from creating the
  // project.
  rig.model.massDefined = 1;
  rig.model.fromFile = 1;
  QString name, location;
  // The handlers are nested because the dialogs are: the click on createProjectButton opens New
  // Project from within Start Session, so the inner handler has to be waiting before that click.
  WhenModal<CStartSessionDlg>([&](CStartSessionDlg& session) {
    WhenModal<CNewProjectDlg>([&](CNewProjectDlg& dialog) {
      // The proposed name and location are read before the name is overwritten; they are compared
      // after both dialogs have closed.
      name = Text(dialog, "nameField");
      location = Text(dialog, "locationField");
      SetText(dialog, "nameField", "Bridge");
      Click(dialog, "okButton");
    });
    Click(session, "createProjectButton");
  });
  rig.window->StartSession();
  EXPECT_EQ(name, "CRProject1");
  EXPECT_EQ(location.toStdString(), rig.start.Path().string());
  const fs::path folder = rig.start.Path() / "Bridge";
  EXPECT_TRUE(fs::exists(folder / "Bridge.crd"));
  // Creating a project makes a file of zero bytes. The save prompt tests build on this, taking a
  // size above zero as proof that a save took place.
  EXPECT_EQ(fs::file_size(folder / "Bridge.crd"), 0u);
  EXPECT_EQ(fs::current_path(), folder);
  EXPECT_EQ(rig.model.massDefined, 0);
  EXPECT_EQ(rig.model.fromFile, 0);
  EXPECT_EQ(Title(rig), "Bridge:Quelvra-Pelvaro");
}

TEST(NewProjectDialog, RefusesAnExistingFolderAndIgnoresAnEmptyName) {
  TempFolder location;
  fs::create_directory(location.Path() / "Taken");
  ProjectModel model;
  RecordingOperator op;
  ScriptedFileChooser chooser;
  // Set before the dialog is constructed, because its Location starts as the current directory;
  // the first chooser request below is checked against the same folder.
  fs::current_path(location.Path());
  CNewProjectDlg dialog(model, chooser, op);

  SetText(dialog, "nameField", "Taken");
  // The dialog is not executed here; its slots are called directly. Its result therefore stays at
  // the initial value, which is not Accepted, until a valid name is confirmed.
  dialog.OnBnClickedOk();
  ASSERT_EQ(op.messages.size(), 1u);
  EXPECT_EQ(op.messages[0].text, "Invalid project name or file ");
  // A refusal must leave the existing folder as it was, with no project file put into it.
  EXPECT_TRUE(fs::is_empty(location.Path() / "Taken"));
  EXPECT_NE(dialog.result(), QDialog::Accepted);

  // A name is one folder in Location, never a path out of it.
  for (const std::string& name : {(location.Path() / "elsewhere").string(), std::string("a/b")}) {
    op.messages.clear();
    SetText(dialog, "nameField", QString::fromStdString(name));
    dialog.OnBnClickedOk();
    ASSERT_EQ(op.messages.size(), 1u) << name;
    EXPECT_EQ(op.messages[0].text, "Invalid project name or file ");
  }
  EXPECT_FALSE(fs::exists(location.Path() / "elsewhere"));
  EXPECT_FALSE(fs::exists(location.Path() / "a"));

  op.messages.clear();
  SetText(dialog, "nameField", "");
  dialog.OnBnClickedOk();
  // An empty name is ignored without a message, unlike the bad names above, and the dialog stays
  // open for another try.
  EXPECT_EQ(op.messages.size(), 0u);
  EXPECT_NE(dialog.result(), QDialog::Accepted);
  EXPECT_EQ(model.projectName, "");

  // Browse puts the chosen folder into Location; cancelling the chooser keeps it.
  chooser.answers = {(location.Path() / "Taken").string(), std::nullopt};
  // The two calls use up the two scripted answers in order: the first returns the Taken folder,
  // the second returns no path, as a cancelled chooser does.
  dialog.OnBnClickedBrowse();
  dialog.OnBnClickedBrowse();
  EXPECT_EQ(Text(dialog, "locationField").toStdString(), (location.Path() / "Taken").string());
  ASSERT_EQ(chooser.requests.size(), 2u);
  EXPECT_EQ(chooser.requests[0].title, "Choose location\uFF1A");
  EXPECT_EQ(chooser.requests[0].startFolder, location.Path().string());

  SetText(dialog, "nameField", "Fresh");
  dialog.OnBnClickedOk();
  EXPECT_EQ(dialog.result(), QDialog::Accepted);
  // Taken was refused as a project name but is accepted as a location: what must not exist yet is
  // the folder for the new name inside it.
  EXPECT_TRUE(fs::exists(location.Path() / "Taken" / "Fresh" / "Fresh.crd"));
}

TEST(OpenProject, AFileChosenUnderAllFilesReadsTheProjectFileOfTheSameName) {
  WindowRig rig;
  const fs::path site = rig.start.Path() / "site";
  fs::create_directory(site);
  SaveProject("Crane", site, Variant::Pelvaro());
  // The chosen file holds only a note, so the two DOFs and three sub rows checked below can only
  // have come from Crane.crd beside it.
  WriteBytes((site / "Crane" / "Crane.txt").string(), "notes\n");
  rig.chooser.answers = {(site / "Crane" / "Crane.txt").string()};
  // Gives the status box some content, so that finding it empty after the open proves that it was
  // cleared.
  rig.window->AppendStatus("from before");

  rig.window->OnFileOpen();
  ASSERT_EQ(rig.op.questions, std::vector<std::string>{"Save current project ?"});
  ASSERT_EQ(rig.chooser.requests.size(), 1u);
  EXPECT_EQ(rig.chooser.requests[0].filters,
            (std::vector<std::string>{"Quelvra-CRD (*.crd)", "All Files (*)"}));
  EXPECT_EQ(rig.chooser.requests[0].startFolder, rig.start.Path().string());
  EXPECT_EQ(rig.model.projectName, "Crane");
  EXPECT_EQ(rig.model.dofCount, 2);
  EXPECT_EQ(rig.model.fromFile, 1);
  EXPECT_EQ(fs::current_path(), site / "Crane");
  EXPECT_EQ(Title(rig), "Crane:Quelvra-Pelvaro");
  // The pages show the opened project, the status box starts empty.
  EXPECT_EQ(Text(rig.window->ModelPage(), "dofField"), "2");
  EXPECT_EQ(Text(rig.window->ServerPage(), "addressField"), "127.0.0.1");
  EXPECT_EQ(Text(rig.window->ServerPage(), "portField"), "2400");
  EXPECT_EQ(rig.window->SubPage().RowCount(), 3);
  EXPECT_EQ(Child<QPlainTextEdit>(*rig.window, "statusBox")->toPlainText(), "");

  // Cancelling the chooser changes nothing.
  rig.window->OnFileOpen();
  // The script held a single path, which the first open consumed; the second open gets none and
  // must leave Crane loaded.
  EXPECT_EQ(rig.model.projectName, "Crane");
}

// Another project does not inherit the last one's controllers: Open and Create stop the server
// (its port no longer accepts), close every controller's connection (subsim ends) and forget
// their numbers, so the Server page offers "Start Server" truly and the next controllers are
// Sub-1 and Sub-2 again.
TEST(OpenProject, OpenAndCreateStopTheServerAndForgetItsControllers) {
  // One sequence of checks serves both commands. `run` carries out the command and confirms that
  // the new project is in place; it receives the path of a saved project, which the Create case
  // has no use for.
  struct Case {
    const char* command;
    std::function<void(WindowRig&, const std::string& crane)> run;
  };
  const Case cases[] = {
      {"Open",
       [](WindowRig& rig, const std::string& crane) {
         rig.chooser.answers = {crane};
         // Goes through the menu action and not the window's method, so the connection between the
         // two is exercised as well.
         Child<QAction>(*rig.window, "actionOpen")->trigger();
         EXPECT_EQ(rig.model.projectName, "Crane");
       }},
      {"Create",
       [](WindowRig& rig, const std::string&) {
         WhenModal<CNewProjectDlg>([](CNewProjectDlg& dialog) {
           SetText(dialog, "nameField", "Bridge");
           Click(dialog, "okButton");
         });
         Child<QAction>(*rig.window, "actionCreate")->trigger();
         EXPECT_EQ(rig.model.projectName, "Bridge");
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.command);
    WindowRig rig;
    const std::string crane = SaveProject("Crane", rig.start.Path(), Variant::Pelvaro());
    const CSubDlg& sub = rig.window->SubPage();
    SetText(sub, "subCountField", "2");
    rig.StartServer();
    ASSERT_TRUE(rig.Launch());
    ASSERT_TRUE(rig.Launch());
    // Noted while the server runs, because the engine reports port 0 once it has stopped and the
    // old number is needed for the connection attempt below.
    const int oldPort = rig.engine->ListeningPort();

    c.run(rig, crane);
    EXPECT_EQ(rig.engine->ListeningPort(), 0);
    // The state is looked at first because waitForFinished returns false for a process that has
    // already ended. A controller still running gets up to five seconds to notice its closed
    // connection.
    for (auto& controller : rig.controllers)
      EXPECT_TRUE(controller->state() == QProcess::NotRunning || controller->waitForFinished(5000));
    QTcpSocket late;
    late.connectToHost(QHostAddress::LocalHost, static_cast<quint16>(oldPort));
    EXPECT_FALSE(late.waitForConnected(2000));
    // Refused, and not merely timed out, shows that nothing listens on the old port any more.
    EXPECT_EQ(late.error(), QAbstractSocket::ConnectionRefusedError);
    EXPECT_EQ(Text(sub, "onlineField"), "0");
    auto* status = Child<StatusBox>(*rig.window, "statusBox");
    // The box holds lines back until its next repaint; this shows them now. The exact comparison
    // that follows also proves that no lines of the previous project remain.
    status->ShowPending();
    EXPECT_EQ(status->toPlainText().toStdString(),
              "The server of the last project was stopped and its controllers disconnected; "
              "start the server on the Server page for this project.");

    // Passing through 1 makes the step to 2 a real change of the count, even if the field already
    // showed 2.
    SetText(sub, "subCountField", "1");
    SetText(sub, "subCountField", "2");
    rig.StartServer();
    ASSERT_TRUE(rig.Launch());
    ASSERT_TRUE(rig.Launch());
    EXPECT_EQ(Text(sub, "sub1"), "1");
    EXPECT_EQ(Text(sub, "sub2"), "2");
    EXPECT_EQ(Text(sub, "onlineField"), "2");
    EXPECT_TRUE(rig.engine->IsConnected(2));
    EXPECT_EQ(rig.model.connectedCount, 2);
  }
}

// An open abandoned for a missing record leaves the window on the previous project: a Save
// then cannot write a half-read model into the file that failed.
TEST(OpenProject, AnAbandonedOpenLeavesTheProjectItsPagesAndTheTitle) {
  WindowRig rig;
  const std::string crane = SaveProject("Crane", rig.start.Path(), Variant::Pelvaro());
  const std::string broken = SaveProject("Broken", rig.start.Path(), Variant::Pelvaro());
  std::string text = ReadBytes(broken);
  // Replacing zero characters inserts the text in front of the marker. The marker must be spelled
  // as the file spells it: if it were not found, replace would throw std::out_of_range. The
  // inserted record names a file that does not exist, which makes the open fail partway.
  text.replace(text.find("**Intergration"), 0, "*GroundMotionFile\r\nmissing.txt\r\n");
  WriteBytes(broken, text);
  // The first open takes Crane and succeeds, the second takes Broken and is abandoned.
  rig.chooser.answers = {crane, broken};
  rig.window->OnFileOpen();
  // Appended after the successful open, since that one empties the box; the line surviving the
  // second open shows that the failure came before any reset.
  rig.window->AppendStatus("kept");

  rig.window->OnFileOpen();
  EXPECT_EQ(Title(rig), "Crane:Quelvra-Pelvaro");
  EXPECT_EQ(rig.model.projectName, "Crane");
  EXPECT_EQ(fs::current_path(), rig.start.Path() / "Crane");
  EXPECT_EQ(Child<QPlainTextEdit>(*rig.window, "statusBox")->toPlainText(), "kept");
  rig.window->OnFileSave();
  // The save went to the project still open, so the broken file has to be byte for byte what the
  // test wrote.
  EXPECT_EQ(ReadBytes(broken), text);
}

TEST(OpenProjectDeathTest, APelvaroFileOpenedInZivudideduzEndsTheProgram) {
  WindowRig rig(Variant::Zivudideduz());
  // Written with the Pelvaro variant, so the file has no *Zivudideduz entry for the other program
  // to find.
  const std::string file = SaveProject("Frame", rig.start.Path(), Variant::Pelvaro());
  rig.chooser.answers = {file};
  // EXPECT_EXIT runs the statement in a child process, so the exit ends only that child. The
  // pattern is matched against its error output, and the bracket and the asterisk are escaped
  // because they are special in a regular expression.
  EXPECT_EXIT(rig.window->OnFileOpen(), ::testing::ExitedWithCode(255),
              "\\[warning\\] Error: Cannot find \\*Zivudideduz");
}

TEST(CreateAfterOpen, SavingStoresThePreviousModelUntilTheDofCountIsEntered) {
  WindowRig rig;
  rig.chooser.answers = {SaveProject("Crane", rig.start.Path(), Variant::Pelvaro())};
  rig.window->OnFileOpen();
  rig.model.massDefined = 1;

  WhenModal<CNewProjectDlg>([](CNewProjectDlg& dialog) {
    SetText(dialog, "nameField", "Next");
    Click(dialog, "okButton");
  });
  rig.window->OnFileCreate();
  EXPECT_EQ(Title(rig), "Next:Quelvra-Pelvaro");
  EXPECT_EQ(rig.model.massDefined, 0);
  // Every page shows a new project.
  EXPECT_EQ(Text(rig.window->ModelPage(), "dofField"), "0");
  EXPECT_EQ(Text(rig.window->ModelPage(), "massState"), "Undefined");
  EXPECT_EQ(Text(rig.window->ServerPage(), "addressField"), "");
  EXPECT_FALSE(Child<QRadioButton>(rig.window->ServerPage(), "localRadio")->isChecked());
  EXPECT_EQ(rig.window->SubPage().RowCount(), 0);

  // New Project offers the current directory, the opened project's folder.
  EXPECT_EQ(fs::path(rig.model.projectFolder), rig.start.Path() / "Crane" / "Next");
  rig.window->OnFileSave();
  const std::string saved = ReadBytes(ProjectFilePath(rig.model));
  // The Model page shows 0 DOFs, yet the file receives Crane's 2: creating a project clears the
  // status flags and the pages but leaves the DOF count in the model until a new one is entered.
  EXPECT_NE(saved.find("*ControlDOFs\r\n2\r\n"), std::string::npos) << saved;
}

TEST(SaveAs, WritesTheModelIntoTheNewProjectAndResetsTheWindow) {
  WindowRig rig;
  rig.chooser.answers = {SaveProject("Crane", rig.start.Path(), Variant::Pelvaro())};
  rig.window->OnFileOpen();
  // Read before saving as, to check two things at once: the copy has the same bytes, and the
  // original is not touched.
  const std::string before = ReadBytes((rig.start.Path() / "Crane" / "Crane.crd").string());
  rig.window->AppendStatus("Zivudideduz: Start");
  // Selects the hybrid test so that there is a choice for Save As to reset; the radio button is
  // checked to be off again at the end.
  rig.window->OnBnClickedHybridTest();

  WhenModal<CNewProjectDlg>([](CNewProjectDlg& dialog) {
    SetText(dialog, "nameField", "Copy");
    Click(dialog, "okButton");
  });
  rig.window->OnFileSaveAs();
  // The one question counted here was asked by the earlier open.
  EXPECT_TRUE(rig.op.questions.size() == 1u) << "Save as asks nothing";
  EXPECT_EQ(Title(rig), "Copy:Quelvra-Pelvaro");
  EXPECT_EQ(ReadBytes((rig.start.Path() / "Crane" / "Copy" / "Copy.crd").string()), before);
  EXPECT_EQ(ReadBytes((rig.start.Path() / "Crane" / "Crane.crd").string()), before);
  for (const char* button : {"startButton", "holdButton", "continueButton", "stopButton"})
    EXPECT_FALSE(Child<QPushButton>(*rig.window, button)->isEnabled()) << button;
  EXPECT_FALSE(Child<QRadioButton>(*rig.window, "hybridRadio")->isChecked());
  EXPECT_EQ(Child<QPlainTextEdit>(*rig.window, "statusBox")->toPlainText(), "");
}

// The example names its record relative to its folder: the copy takes the record along and opens.
TEST(SaveAs, TakesARecordNamedInTheProjectFolderAlong) {
  WindowRig rig;
  const fs::path example = rig.start.Path() / "two-storey";
  // Works on a copy in the temporary folder, because Save As creates its new project inside the
  // opened one and would otherwise write into the examples themselves.
  fs::copy(fs::path(QUELVRA_EXAMPLES) / "two-storey", example, fs::copy_options::recursive);
  rig.chooser.answers = {(example / "two-storey.crd").string()};
  rig.window->OnFileOpen();
  WhenModal<CNewProjectDlg>([](CNewProjectDlg& dialog) {
    SetText(dialog, "nameField", "Copy");
    Click(dialog, "okButton");
  });
  rig.window->OnFileSaveAs();
  const fs::path copy = example / "Copy";
  EXPECT_EQ(ReadBytes((copy / "ground-motion.txt").string()),
            ReadBytes((example / "ground-motion.txt").string()));

  // Drops what was said up to here, so that the messages reported below belong to opening the copy
  // alone.
  rig.op.messages.clear();
  rig.chooser.answers = {(copy / "Copy.crd").string()};
  rig.window->OnFileOpen();
  for (const RecordingOperator::Message& message : rig.op.messages) ADD_FAILURE() << message.text;
  EXPECT_EQ(Title(rig), "Copy:Quelvra-Pelvaro");
  // The record is named relative to the project folder, so loading it here shows that the file
  // carried along next to Copy.crd is the one in use.
  EXPECT_EQ(rig.model.groundMotionLoaded, 1);
}

TEST(SavePrompt, ExitAndTheCloseBoxAskAndWriteOnlyOnYes) {
  struct Case {
    bool answer;
    bool defaultProject;
    bool written;
    std::vector<std::string> messages;
  };
  // The last row is the special case: Yes is answered, but the default project has no file to save
  // into, so nothing is written and a message appears instead.
  const Case cases[] = {
      {false, false, false, {}},
      {true, false, true, {}},
      {true, true, false, {"Failed: the crd file is deleted.  Please create a new project"}},
  };
  for (const Case& c : cases) {
    for (bool closeBox : {false, true}) {
      WindowRig rig;
      rig.op.answer = c.answer;
      std::string file;
      if (c.defaultProject) {
        SetUpDefaultProject(rig.model, rig.start.Path().string());
        file = ProjectFilePath(rig.model);
      } else {
        ASSERT_TRUE(CreateProject(rig.model, "Bridge", rig.start.Path().string()));
        file = ProjectFilePath(rig.model);
      }
      // Shown first, so that being invisible afterwards means that the command closed it.
      rig.window->show();
      if (closeBox)
        rig.window->close();
      else
        rig.window->OnFileExit();
      EXPECT_FALSE(rig.window->isVisible()) << "the answer cannot keep the window open";
      EXPECT_EQ(rig.op.questions, std::vector<std::string>{"Save current project ?"});
      // Return saves: only "NO" loses the edits.
      EXPECT_EQ(rig.op.presets, std::vector<Operator::Answer>{Operator::Answer::Yes});
      // Existence is tested first because file_size throws for a missing file, and the default
      // project has none. For Bridge the file exists but is empty, so only its size tells whether
      // it was saved.
      EXPECT_EQ(fs::exists(file) && fs::file_size(file) > 0, c.written);
      std::vector<std::string> shown;
      for (const auto& message : rig.op.messages) shown.push_back(message.text);
      EXPECT_EQ(shown, c.messages);
    }
  }
}

// Leaving the program, the save prompt also offers "Cancel", which keeps the window and writes
// nothing; "Yes" and "NO" close it as before.
TEST(SavePrompt, OnExitCancelKeepsTheProgramOpen) {
  struct Case {
    const char* button;
    bool open;
    bool written;
  };
  for (const Case& c : {Case{"cancelButton", true, false}, Case{"noButton", false, false},
                        Case{"yesButton", false, true}}) {
    SCOPED_TRACE(c.button);
    // This rig brings up the real prompt, which a handler answers by clicking; the test above uses
    // scripted answers and opens no dialog.
    DesktopWindowRig rig;
    ASSERT_TRUE(CreateProject(rig.model, "Bridge", rig.start.Path().string()));
    rig.model.SetIntegration({0, "CentralDifference", {}});
    const std::string file = ProjectFilePath(rig.model);
    rig.window->show();
    QString cancel;
    WhenModal<CSaveornotDlg>([&](CSaveornotDlg& prompt) {
      cancel = Child<QPushButton>(prompt, "cancelButton")->text();
      Click(prompt, c.button);
    });
    rig.window->OnFileExit();
    EXPECT_EQ(cancel, "Cancel");
    EXPECT_EQ(rig.window->isVisible(), c.open);
    // The file has existed since CreateProject, so its size can be read in each case; it stays 0
    // for Cancel and NO.
    EXPECT_EQ(fs::file_size(file) > 0, c.written);
  }
}

TEST(SavePrompt, IsAYesNoDialogWhereClosingMeansNo) {
  DesktopOperator op;
  struct Case {
    const char* button;  // nullptr: closed
    bool answer;
  };
  for (const Case& c : {Case{"yesButton", true}, Case{"noButton", false}, Case{nullptr, false}}) {
    QString question, yes, no;
    // Starts as true so that the check below fails if the handler does not run.
    bool cancellable = true;
    WhenModal<CSaveornotDlg>([&](CSaveornotDlg& prompt) {
      // Uses findChild directly because a missing button is the expected result, and findChild
      // reports that as a null pointer.
      cancellable = prompt.findChild<QPushButton*>("cancelButton") != nullptr;
      question = Child<QLabel>(prompt, "questionLabel")->text();
      yes = Child<QPushButton>(prompt, "yesButton")->text();
      no = Child<QPushButton>(prompt, "noButton")->text();
      if (c.button)
        Click(prompt, c.button);
      else
        prompt.reject();
    });
    // The preset is Yes, yet closing the prompt must yield false: the preset does not stand in for
    // an answer that was not given.
    EXPECT_EQ(op.Ask("Save current project ?", Operator::Answer::Yes), c.answer);
    EXPECT_FALSE(cancellable) << "Create and Open cannot be cancelled";
    EXPECT_EQ(question, "Save current project ?");
    EXPECT_EQ(yes, "Yes");
    EXPECT_EQ(no, "NO");
  }
}

}  // namespace

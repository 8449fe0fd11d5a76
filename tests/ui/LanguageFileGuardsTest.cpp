// The remembered language on disk, as the program meets it: a "mod.dat" that is too large or no
// file at all leaves the start-up language alone without holding the start, and a read-only one
// is left as it is while the choice goes to the configuration folder.
#include <QDir>
#include <QFile>

#ifndef Q_OS_WIN
#include <sys/stat.h>  // mkfifo
#endif

#include "ProgramFixture.h"

namespace {

using testing_support::ProgramFixture;

class LanguageFileGuardsTest : public ProgramFixture {
 protected:
  QString ProgramFile() const { return QDir(ProgramFolder()).filePath("mod.dat"); }
  static QByteArray ReadFile(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
  }
};

TEST_F(LanguageFileGuardsTest, AFileTooLargeOrAFifoIsNotRead) {
  QDir().mkpath(ProgramFolder());
  {
    QFile f(ProgramFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("E\r\n" + QByteArray(8192, 'x'));  // once read as English from its first bytes
  }
  Start();
  EXPECT_FALSE(program->EnglishMode());

#ifndef Q_OS_WIN
  program.reset();
  ASSERT_TRUE(QFile::remove(ProgramFile()));
  ASSERT_EQ(::mkfifo(QFile::encodeName(ProgramFile()).constData(), 0644), 0);
  Start();  // a read that blocked would hang here
  EXPECT_FALSE(program->EnglishMode());
#endif
}

TEST_F(LanguageFileGuardsTest, AReadOnlyFileIsKeptAndTheChoiceRememberedElsewhere) {
  QDir().mkpath(ProgramFolder());
  {
    QFile f(ProgramFile());
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("C\r\n");
  }
  const QFile::Permissions readOnly = QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther;
  ASSERT_TRUE(QFile::setPermissions(ProgramFile(), readOnly));
  Start();
  frame().SwitchLanguage(frame().englishItem);
  program->WaitForLanguageFile();
  EXPECT_TRUE(dialogs.messages.empty());
  EXPECT_EQ(ReadFile(ProgramFile()), "C\r\n");
  EXPECT_EQ(QFile::permissions(ProgramFile()) & ~(QFile::ReadUser | QFile::WriteUser | QFile::ExeUser), readOnly);
  EXPECT_EQ(ReadFile(QDir(ConfigFolder()).filePath("mod.dat")), "E\r\n");

  // The next start takes the newer copy.
  program.reset();
  Start();
  EXPECT_TRUE(program->EnglishMode());
}

}  // namespace

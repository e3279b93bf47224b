// Shared parts of the file-reader fuzzers: the built-in drive tables, a prompt
// that answers from the input instead of asking, and the input written to a
// file of its own, since the readers take a file name.
#pragma once

#include "model/drivesize.h"
#include "model/modelinfo.h"
#include "model/sharedfile.h"
#include "platform/prompt.h"

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace filefuzz {

// Answers the questions by the bits of a byte: a set bit cancels (Cancel, No).
class InputPrompt final : public TPrompt
{
public:
    TPromptAnswer Ask(const TPromptRequest &request) override
    {
        const bool cancel = (Bits >> (Asked++ % 8)) & 1;
        switch (request.Buttons) {
        case TPromptButtons::Ok:
            return TPromptAnswer::Ok;
        case TPromptButtons::OkCancel:
            return cancel ? TPromptAnswer::Cancel : TPromptAnswer::Ok;
        case TPromptButtons::YesCancel:
            return cancel ? TPromptAnswer::Cancel : TPromptAnswer::Yes;
        case TPromptButtons::YesAbort:
            return cancel ? TPromptAnswer::Abort : TPromptAnswer::Yes;
        case TPromptButtons::OkAbort:
            return cancel ? TPromptAnswer::Abort : TPromptAnswer::Ok;
        case TPromptButtons::YesNo:
        case TPromptButtons::YesNoCancel:
            return cancel ? TPromptAnswer::No : TPromptAnswer::Yes;
        case TPromptButtons::YesNoAbort:
            return cancel ? TPromptAnswer::Abort : TPromptAnswer::Yes;
        }
        return request.DefaultAnswer;
    }

    std::uint8_t Bits = 0;
    int Asked = 0;
};

inline InputPrompt &Prompt()
{
    static InputPrompt prompt;
    return prompt;
}

// Copies of the records as built, to undo what a reader changed.
struct TablesAsBuilt
{
    std::vector<PRM_REC> Parameters;
    std::vector<PRM_REC> Signals;
};

inline TablesAsBuilt &AsBuilt()
{
    static TablesAsBuilt tables;
    return tables;
}

// Builds the drive tables once, keeps a copy of them and installs the
// answering prompt.
inline void Initialize()
{
    Prompt_Install(&Prompt());
    DriveSize_Initialize();
    for (int n = 1; n <= ParameterCount; ++n)
        AsBuilt().Parameters.push_back(*ParameterList[static_cast<std::size_t>(n)]);
    for (int n = 1; n <= SignalCount; ++n)
        AsBuilt().Signals.push_back(*SignalList[static_cast<std::size_t>(n)]);
}

// Puts every record back as it was built, so that each input starts from the
// same tables (a crash then reproduces from its input alone).
inline void RestoreTables()
{
    for (std::size_t i = 0; i < AsBuilt().Parameters.size(); ++i)
        *ParameterList[i + 1] = AsBuilt().Parameters[i];
    for (std::size_t i = 0; i < AsBuilt().Signals.size(); ++i)
        *SignalList[i + 1] = AsBuilt().Signals[i];
}

// This process's own folder for its input files, made new (mkdtemp: a name
// nobody had, mode 0700) inside the program's private temporary folder: no
// other user or process can have put a file or link there first.
inline const QString &InputFolder()
{
    static QTemporaryDir folder([] {
        QString temp;
        VarDrive_GetTempPath(temp);
        return QDir::fromNativeSeparators(temp) + QStringLiteral("qd70fuzz-XXXXXX");
    }());
    if (!folder.isValid())
        __builtin_trap();
    static const QString path = folder.path();
    return path;
}

// Writes the input to a file created for it alone (it must not exist yet)
// and sets the prompt's answers from it; returns the file name. The harness
// removes the file after each input.
inline QString PrepareInput(const std::uint8_t *data, std::size_t size, const char *suffix)
{
    const QString fileName = InputFolder() + QStringLiteral("/input.") + QLatin1String(suffix);
    std::uint8_t sum = 0;
    for (std::size_t i = 0; i < size; ++i)
        sum = static_cast<std::uint8_t>(sum + data[i]);
    Prompt().Bits = sum;
    Prompt().Asked = 0;
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::NewOnly)
        || file.write(reinterpret_cast<const char *>(data), static_cast<qsizetype>(size)) != qsizetype(size))
        __builtin_trap();
    return fileName;
}

// The bytes of a file, or a text no file holds when it cannot be read.
inline QByteArray Contents(const QString &fileName)
{
    QFile file(fileName);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

// One input through a reader: the input becomes the file, the mode is the
// length of the input modulo 2, and check(fileName, mode) reads it and says
// whether the results hold together. Afterwards the file must be closed; the
// input file is removed and the tables put back.
template<typename Check>
int RunInput(const std::uint8_t *data, std::size_t size, const char *suffix, Check check)
{
    const QString fileName = PrepareInput(data, size, suffix);
    const bool consistent = check(fileName, static_cast<std::uint16_t>(size % 2));
    if (!consistent || SharedTextFile.IsOpen())
        __builtin_trap();
    QFile::remove(fileName);
    RestoreTables();
    return 0;
}

} // namespace filefuzz

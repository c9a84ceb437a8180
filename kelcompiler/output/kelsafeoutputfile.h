#ifndef KELSAFEOUTPUTFILE_H
#define KELSAFEOUTPUTFILE_H

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string>

// An output file that is written completely or not at all. The bytes go to a
// temporary file in the target's folder; Commit() moves it into place only
// when every byte was written and flushed. A file that is destroyed without a
// successful Commit() removes its temporary file, so a failed run never leaves
// a truncated output and never touches an older file of the target's name.
class KelSafeOutputFile
{
public:
    KelSafeOutputFile() = default;
    ~KelSafeOutputFile();
    KelSafeOutputFile(const KelSafeOutputFile&) = delete;
    KelSafeOutputFile& operator=(const KelSafeOutputFile&) = delete;

    // Creates the temporary file for pFilename. False when it cannot be
    // created (missing or read-only folder, ...).
    bool Open(const char* pFilename);
    bool IsOpen() const { return m_pFile != nullptr; }

    // The stream to write to; valid between a successful Open and Commit.
    FILE* GetStream() const { return m_pFile; }

    void Write(const void* pData, size_t uiSize);
    void WriteText(const char* pText);
    void WriteUInt8(uint8_t ucValue) { Write(&ucValue, 1); }
    void WriteUInt16(uint16_t usValue);
    void WriteUInt32(uint32_t uiValue);
    void WriteInt32(int32_t iValue) { WriteUInt32(static_cast<uint32_t>(iValue)); }

    // Flushes, closes and renames over the target. False (and no file of the
    // target's name changed) when any write failed or the move failed.
    bool Commit();

    // Gives up the file: the temporary file is removed.
    void Discard();

    const std::string& GetFilename() const { return m_sTarget; }

private:
    FILE* m_pFile = nullptr;
    std::string m_sTarget;
    std::string m_sTemporary;
    bool m_bFailed = false;
};

#endif

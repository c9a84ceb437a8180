#ifndef KELOUTPUTTARGET_H
#define KELOUTPUTTARGET_H

#include <string>

// What the name of an output stands for, looked at once (one system call
// for a name that is no link): whether it is a new file, a regular file to
// replace (with its permissions, owner and size) or a device or a pipe to
// write into, where links lead, and whether the run may write it at all. A
// program looks at its outputs before it compiles, refuses one that is the
// source, and stages each output from what was found (see
// KelSafeOutputFile::Open), so that an output that cannot be written is
// known without making a temporary file for it.
class KelOutputTarget
{
public:
    enum class Kind
    {
        Create,  // no file of that name yet
        Replace, // a regular file, replaced by renaming
        InPlace  // a device or a pipe, written into
    };

    KelOutputTarget() = default;
    explicit KelOutputTarget(std::string sName);

    const std::string& GetName() const { return m_sName; }
    // False for what cannot be an output: a folder, a socket, a file the
    // run may not write, a file something is mounted on, a name that cannot
    // be looked at.
    bool IsUsable() const { return m_bUsable; }
    Kind GetKind() const { return m_eKind; }

    // Whether the name leads (links followed) to the existing file of this
    // device and inode number.
    bool IsFile(unsigned long long ullDevice, unsigned long long ullInode) const
    {
        return m_bExists && m_ullDevice == ullDevice && m_ullInode == ullInode;
    }

private:
    friend class KelSafeOutputFile;

    std::string m_sName;
    std::string m_sPlace; // the file it stands for, links followed
    Kind m_eKind = Kind::Create;
    bool m_bUsable = false;
    bool m_bExists = false;
    unsigned long long m_ullDevice = 0;
    unsigned long long m_ullInode = 0;
    long long m_llSize = -1;  // of the replaced file
    unsigned m_uiMode = 0;    // of the replaced file
    long m_lOwner = -1;       // of the replaced file
    long m_lGroup = -1;
};

#endif

#pragma once
// What a target plug-in imposes on the user interface: whether the target requires the download of the
// sources (then the user may not switch it off, and the sources go without password protection).
class CCustomerViewOptions {
public:
    static const CCustomerViewOptions DEFAULT_OPTIONS;

    CCustomerViewOptions() = default;
    explicit CCustomerViewOptions(bool sourceDownloadImposed) : m_sourceDownloadImposed(sourceDownloadImposed) {}
    CCustomerViewOptions(const CCustomerViewOptions&) = default;
    CCustomerViewOptions& operator=(const CCustomerViewOptions&) = default;

    // Whether the user may change the source download option.
    bool EnableSourceCodeDownload(bool wanted) const { return m_sourceDownloadImposed ? false : wanted; }
    // Whether the option is ticked.
    bool CheckSourceCodeDownload(bool wanted) const { return m_sourceDownloadImposed ? true : wanted; }
    bool DisableSourceCodePassword() const { return m_sourceDownloadImposed; }
    bool IsSourceDownloadImposed() const { return m_sourceDownloadImposed; }

private:
    bool m_sourceDownloadImposed = false;
};

inline const CCustomerViewOptions CCustomerViewOptions::DEFAULT_OPTIONS{false};

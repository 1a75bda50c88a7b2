// Starts the socket library for the life of the program and stops it again.
#pragma once

class CNetInfo {
public:
    CNetInfo();
    virtual ~CNetInfo();
    CNetInfo(const CNetInfo&) = delete;
    CNetInfo& operator=(const CNetInfo&) = delete;
    bool Started() const { return m_started; }

private:
    bool m_started = false;
};

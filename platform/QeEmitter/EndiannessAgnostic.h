#pragma once
// Objects that turn themselves into bytes, or fill themselves from bytes, in either byte order.
#include <vector>

class CEndiannessAgnosticSerializable {
public:
    // Both replace the vector's contents.
    virtual void GetLittleEndianData(std::vector<unsigned char>& data) const = 0;
    virtual void GetBigEndianData(std::vector<unsigned char>& data) const = 0;
    virtual ~CEndiannessAgnosticSerializable() = default;
};

class CEndiannessAgnosticDeserializable {
public:
    virtual void SetLittleEndianData(const std::vector<unsigned char>& data) = 0;
    virtual void SetBigEndianData(const std::vector<unsigned char>& data) = 0;
    virtual ~CEndiannessAgnosticDeserializable() = default;
};

class CEndiannessAgnosticObject : public CEndiannessAgnosticSerializable, public CEndiannessAgnosticDeserializable {
public:
    ~CEndiannessAgnosticObject() override = default;
};

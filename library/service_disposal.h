// Closing the services the library keeps in process-wide fields.
#ifndef LIBRARY_SERVICE_DISPOSAL_H_
#define LIBRARY_SERVICE_DISPOSAL_H_

namespace rzfoundation {
namespace ncomm {
class NCService;
}  // namespace ncomm
}  // namespace rzfoundation

namespace kwex {
namespace hestal {
namespace library {

// Disposes of the service field holds (one count) by force, cutting the
// requests under way; nothing when it is null. The field is emptied first,
// so a failing Dispose still leaves no closed service behind.
void DisposeByForce(rzfoundation::ncomm::NCService*& field);

}  // namespace library
}  // namespace hestal
}  // namespace kwex

#endif  // LIBRARY_SERVICE_DISPOSAL_H_

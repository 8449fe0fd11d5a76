// The two bulk transfers: supervising the download of all blocks after a connection request,
// and uploading the whole image block by block, one answer per block.
#include "core/LinkControl.h"

namespace core {

namespace {

int BlockSum(const BlockCounts& counts) {
  int sum = 0;
  for (const int c : counts) sum += c;
  return sum;
}

}  // namespace

void LinkControl::DownloadTick() {
  ++DownloadTicks;
  switch (link_.LastBlockResult) {
    case BlockResult::Stored:
      link_.SendCommand(CmdWriteValue, FlowAddress, 1);  // stored, send the next one
      DownloadTicks = 0;
      break;
    case BlockResult::BadHeader:
    case BlockResult::NotABlock:
    case BlockResult::BadChecksum:
      DownloadTicks = 0;
      link_.SendCommand(CmdWriteValue, FlowAddress, 2);  // send the same block again
      break;
    case BlockResult::None:
      break;
  }
  link_.LastBlockResult = BlockResult::None;

  ShowProgressText(DownloadText);
  view_.SetProgress(BlockProgress(BlockSum(link_.BlockCount)));

  if (link_.BlockCount == FullDownload) {
    // LinkState is still off-line here, so the refresh sends nothing back.
    params_.RefreshView(0);
    ShowLinkStatus(StatusDownloadDone);
  } else if (DownloadTicks > DownloadTickLimit) {
    DownloadTicks = 0;
    ShowLinkStatus(StatusDownloadFailed);
  }
}

void LinkControl::StartUpload() {
  link_.BlockCount.fill(0);
  UploadBlockIndex = 0;
  UploadTicks = 0;
  link_.SendUploadBlock(0);  // also clears a stale reply, so only answers to this upload count
  ShowLinkStatus(StatusUploadStarted);
}

void LinkControl::UploadTick() {
  if (link_.UploadReply == 1) {
    UploadTicks = 0;
    ++UploadBlockIndex;
    if (UploadBlockIndex < BlockTotal) link_.SendUploadBlock(UploadBlockIndex);
  } else if (link_.UploadReply == 2) {
    UploadTicks = 0;
    link_.SendUploadBlock(UploadBlockIndex);
  }
  ++UploadTicks;

  ShowProgressText(UploadText);
  view_.SetProgress(BlockProgress(UploadBlockIndex));

  if (UploadBlockIndex == BlockTotal) {
    UploadBlockIndex = 0;
    params_.RefreshView(0);
    ShowLinkStatus(StatusUploadDone);
  }
  if (UploadTicks > UploadTickLimit) {
    UploadTicks = 0;
    ShowLinkStatus(StatusUploadTimeout);
  }
}

}  // namespace core

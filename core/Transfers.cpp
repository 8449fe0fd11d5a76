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

void LinkControl::AnswerBlockResult() {
  switch (link_.LastBlockResult) {
    case BlockResult::Stored:
      resendAsked_ = false;  // the next block is awaited now
      [[fallthrough]];
    case BlockResult::Repeated:  // its acknowledgement was lost: acknowledged again, not counted
      cutBlockTicks_ = -1;       // the block the processor sends next is the one to wait for
      link_.SendCommand(CmdWriteValue, FlowAddress, 1);  // stored, send the next one
      DownloadTicks = 0;
      break;
    case BlockResult::BadChecksum:
      AskForTheBlockAgain();
      break;
    case BlockResult::Cut:
      // Maybe a piece of noise with the awaited block right behind it: asked for again only
      // if the block does not follow.
      if (cutBlockTicks_ < 0) cutBlockTicks_ = 0;
      break;
    default:
      break;
  }
  link_.LastBlockResult = BlockResult::None;
}

void LinkControl::AskForTheBlockAgain() {
  cutBlockTicks_ = -1;
  // Once per awaited block: a second request would bring the block twice.
  if (resendAsked_) return;
  resendAsked_ = true;
  DownloadTicks = 0;
  link_.SendCommand(CmdWriteValue, FlowAddress, 2);  // send the same block again
}

void LinkControl::ShowDownloadProgress() {
  ShowProgressText(DownloadText);
  const int blocks = BlockSum(link_.BlockCount);
  view_.SetProgress(BlockProgress(blocks));
  view_.ShowLinkActivity(LinkActivity::Reading, blocks, BlockTotal);
}

bool LinkControl::FinishDownloadIfComplete() {
  if (link_.BlockCount != FullDownload) return false;
  // LinkState is still off-line here, so the refresh sends nothing back.
  params_.RefreshView(0);
  ShowLinkStatus(StatusDownloadDone);
  view_.DownloadFinished();
  return true;
}

void LinkControl::DownloadTick() {
  // A tick after the end that the receive handler made, or one that came while a step waits.
  if (!timers_.download.IsActive() || Pausing()) return;
  ++DownloadTicks;
  AnswerBlockResult();  // a result the receive handler has not answered yet
  if (cutBlockTicks_ >= 0 && ++cutBlockTicks_ >= CutBlockWaitTicks) AskForTheBlockAgain();
  ShowDownloadProgress();
  if (!FinishDownloadIfComplete() && DownloadTicks > DownloadTickLimit) {
    DownloadTicks = 0;
    ShowLinkStatus(StatusDownloadFailed);
  }
}

void LinkControl::StartUpload(const std::string& name) { StartUpload(name, AllBlocks()); }

void LinkControl::StartUpload(const std::string& name, std::vector<int> blocks) {
  if (blocks.empty()) return;
  uploadName_ = name;
  uploadBlocks_ = std::move(blocks);
  link_.ClearBlockCounts();
  UploadBlockIndex = 0;
  UploadTicks = 0;
  link_.SendUploadBlock(uploadBlocks_.front());  // also clears a stale reply, so only answers to this upload count
  ShowLinkStatus(StatusUploadStarted);
}

void LinkControl::AnswerUploadReply() {
  if (link_.UploadReply == 1) {
    UploadTicks = 0;
    ++UploadBlockIndex;
    if (UploadBlockIndex < UploadBlockCount()) link_.SendUploadBlock(uploadBlocks_[static_cast<std::size_t>(UploadBlockIndex)]);
  } else if (link_.UploadReply == 2 && UploadBlockIndex < UploadBlockCount()) {
    UploadTicks = 0;
    link_.SendUploadBlock(uploadBlocks_[static_cast<std::size_t>(UploadBlockIndex)]);
  }
}

void LinkControl::ShowUploadProgress() {
  ShowProgressText(UploadText);
  // A whole upload moves the bar as the download does; a part of one by its own share.
  view_.SetProgress(UploadBlockCount() == BlockTotal ? BlockProgress(UploadBlockIndex)
                                                     : RoundedPercent(UploadBlockIndex, UploadBlockCount()));
  view_.ShowLinkActivity(LinkActivity::Writing, UploadBlockIndex, UploadBlockCount());
}

bool LinkControl::FinishUploadIfComplete() {
  if (UploadBlockIndex != UploadBlockCount()) return false;
  UploadBlockIndex = 0;
  link_.UploadReply = 0;  // the last acceptance is used up: a late tick must not send block 1
  params_.RefreshView(0);
  ShowLinkStatus(StatusUploadDone);
  return true;
}

void LinkControl::UploadTick() {
  if (Pausing()) return;  // a disconnect waits between its notices
  AnswerUploadReply();  // a reply the receive handler has not answered yet
  ++UploadTicks;
  ShowUploadProgress();
  FinishUploadIfComplete();
  if (UploadTicks > UploadTickLimit) {
    UploadTicks = 0;
    ShowLinkStatus(StatusUploadTimeout);
  }
}

}  // namespace core
